/*
 * Checks the search for the data folder in two halves: building the ordered list of candidates
 * from plain strings, then picking from such a list by what is on disk.
 */
#include "platform/sdl/data_root.h"

#include <gtest/gtest.h>

#include "test_files.h"

namespace fs = std::filesystem;

namespace {

TEST(DataRootTest, TriesWorkingDirThenProgramDirThenShareThenInstalled) {
  const std::vector<std::string> candidates =
      DataRootCandidates("/home/me/game", "/opt/rungs/bin", "/usr/share/rungs");
  // The third entry is derived from the program folder: its parent, /opt/rungs, plus share/rungs.
  const std::vector<std::string> expected = {"/home/me/game", "/opt/rungs/bin",
                                             "/opt/rungs/share/rungs", "/usr/share/rungs"};
  EXPECT_EQ(candidates, expected);
  // Without an installed data folder (Windows) there is none to try.
  EXPECT_EQ(DataRootCandidates("C:/game", "C:/game", "").size(), 3u);
}

TEST(DataRootTest, TakesTheFirstFolderHoldingPictures) {
  TempFolder temp;
  const fs::path empty = temp.path() / "empty", with_sounds = temp.path() / "sounds_only",
                 first = temp.path() / "first", second = temp.path() / "second";
  fs::create_directories(empty);
  fs::create_directories(with_sounds / "sound");
  fs::create_directories(first / "picture");
  fs::create_directories(second / "picture");
  // A sound folder alone does not qualify, and list order decides between two that do.
  EXPECT_EQ(FirstDataRoot({empty, with_sounds, first, second}), first.string());
  // A folder that does not exist is passed over like an empty one; no match gives an empty string.
  EXPECT_EQ(FirstDataRoot({(temp.path() / "missing").string(), empty}), "");
}

}  // namespace
