// Only src/platform may talk to SDL: the game's own folders never name it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(SeamTest, GameCodeNeverNamesSdl) {
  const fs::path src = fs::path(RUNGS_SOURCE_DIR) / "src";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(src);
    if (*relative.begin() == "platform") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("SDL"), std::string::npos) << relative;
  }
}
