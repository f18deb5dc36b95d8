// The files the game keeps (the settings, the scores, the replays): written
// whole by any number of copies at once, and read from regular files only,
// no more than their bound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/files.h"
#include "test_files.h"

namespace {

std::string Text(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Two copies of the game, and two threads in each, save the same file again
// and again: every save succeeds, and the file is always one of them whole.
TEST(KeptFilesTest, CopiesWritingAtOnceEachWriteWhole) {
  TempFolder folder;
  const std::string path = (folder.path() / "settings.ini").string();
  constexpr int kSaves = 200;
  auto text_of = [](int writer) { return std::string(3000 + writer * 100, char('a' + writer)); };
  auto save = [&](int first_writer) {
    int failed = 0;
    auto thread_saves = [&](int writer) {
      const std::string text = text_of(writer);
      for (int i = 0; i < kSaves; ++i) {
        std::string reason;
        if (!WriteKeptFile(path.c_str(), text.data(), text.size(), &reason)) {
          ADD_FAILURE() << reason;
          ++failed;
        }
      }
    };
    std::thread other(thread_saves, first_writer + 1);
    thread_saves(first_writer);
    other.join();
    return failed;
  };
  const pid_t child = fork();
  if (child == 0) _exit(save(2) == 0 ? 0 : 1);
  EXPECT_EQ(save(0), 0);
  // Read while the other copy still writes.
  for (int i = 0; i < 100; ++i) {
    std::vector<unsigned char> bytes;
    std::string reason;
    if (ReadKeptFile(path.c_str(), 64 * 1024, &bytes, &reason) != KeptRead::kRead) continue;
    const std::string text = Text(bytes);
    EXPECT_TRUE(text == text_of(0) || text == text_of(1) || text == text_of(2) ||
                text == text_of(3))
        << text.size();
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"settings.ini"});  // no file beside it left behind
}

// Only a regular file is read, a link to one followed; a device, a pipe or a
// folder is refused without being read or waited on, and the bound holds
// whatever the file's size says.
TEST(KeptFilesTest, OnlyRegularFilesAreReadWithinTheBound) {
  TempFolder folder;
  const auto at = [&](const char* name) { return (folder.path() / name).string(); };
  std::ofstream(at("exact")) << std::string(1000, 'x');
  std::ofstream(at("over")) << std::string(1001, 'x');
  std::ofstream(at("empty"));
  std::filesystem::create_symlink(at("exact"), at("link"));
  std::filesystem::create_symlink("/dev/zero", at("zero"));
  std::filesystem::create_symlink(at("nowhere"), at("dangling"));
  std::filesystem::create_directory(at("folder"));
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    KeptRead result;
    size_t size;
  };
  const Case cases[] = {
      {"exact", KeptRead::kRead, 1000},    {"link", KeptRead::kRead, 1000},
      {"empty", KeptRead::kRead, 0},       {"over", KeptRead::kTooLarge, 0},
      {"zero", KeptRead::kRefused, 0},     {"fifo", KeptRead::kRefused, 0},
      {"folder", KeptRead::kRefused, 0},   {"missing", KeptRead::kMissing, 0},
      {"dangling", KeptRead::kMissing, 0}, {"/dev/null", KeptRead::kRefused, 0},
  };
  for (const Case& c : cases) {
    const std::string path = c.name[0] == '/' ? c.name : at(c.name);
    std::vector<unsigned char> bytes = {1, 2, 3};
    std::string reason;
    EXPECT_EQ(ReadKeptFile(path.c_str(), 1000, &bytes, &reason), c.result) << c.name;
    EXPECT_EQ(bytes.size(), c.size) << c.name;
    if (c.result != KeptRead::kRead && c.result != KeptRead::kMissing) {
      EXPECT_FALSE(reason.empty()) << c.name;
    }
  }
}

TEST(KeptFilesTest, TheNamesOfFilesBesideAreKnown) {
  EXPECT_TRUE(IsPartOf("a.demo.part", "a.demo"));
  EXPECT_TRUE(IsPartOf("a.demo.123-4.part", "a.demo"));
  for (const char* name :
       {"a.demo", "a.demo.x-4.part", "a.demo.1-.part", "a.demo.-1.part", "a.demo.1-2",
        "b.demo.1-2.part", "a.demo1-2.part", "a.demo.1-2-3.part"}) {
    EXPECT_FALSE(IsPartOf(name, "a.demo")) << name;
  }
}

}  // namespace
