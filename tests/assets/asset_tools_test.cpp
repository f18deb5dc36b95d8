// The picture and sound generators meet a faulty source with a message that
// names the file and the line, and fail the build instead of writing a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct BadSource {
  const char* tool;
  const char* args;  // before the source
  const char* source;
  const char* where;  // what the message must start with, after the folder
};

const BadSource kBadSources[] = {
    {RUNGS_PICTURE_TOOL, "picture", "short_row.sprite", "short_row.sprite:7: expected a row of 4"},
    {RUNGS_PICTURE_TOOL, "picture", "unknown_key.sprite", "unknown_key.sprite:6: no colour"},
    {RUNGS_PICTURE_TOOL, "picture", "unknown_glyph.scene", "unknown_glyph.scene:4: the font has"},
    {RUNGS_SYNTH_TOOL, "", "bad_note.score", "bad_note.score:6: unknown command \"h\""},
    {RUNGS_SYNTH_TOOL, "", "uneven_loop.score", "uneven_loop.score: voice bass lasts 3.000"},
};

TEST(AssetTools, FaultySourcesAreNamedByFileAndLine) {
  const std::string folder = RUNGS_BAD_SOURCES;
  const std::string out = testing::TempDir() + "rungs_bad_source_out";
  const std::string log = testing::TempDir() + "rungs_bad_source_log";
  for (const BadSource& c : kBadSources) {
    std::remove(out.c_str());
    std::string command = std::string("'") + c.tool + "' " + c.args + " '" + folder + "/" +
                          c.source + "' '" + out + "' 2> '" + log + "' > /dev/null";
    int status = std::system(command.c_str());
    EXPECT_NE(status, 0) << c.source << " was accepted";
    std::ifstream in(log);
    std::stringstream message;
    message << in.rdbuf();
    EXPECT_NE(message.str().find(folder + "/" + c.where), std::string::npos)
        << c.source << " gave: " << message.str();
    EXPECT_FALSE(std::ifstream(out).good()) << c.source << " still wrote a file";
  }
}

}  // namespace
