// The saved scores on disk: nothing lost, nothing trusted that is damaged,
// and never the end of the game.
#include "scores/score_book.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kNow = 1765843200;  // 2025-12-16T00:00:00Z

class ScoreBookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ::testing::TempDir() + "scores-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << text;
  }
  int ReplayCount() const {
    int count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_ + "/replays", error)) {
      count += entry.is_regular_file();
    }
    return count;
  }

  std::string folder_;
};

ScoreEntry Entry(int32_t score, int64_t made) {
  return {score, made, 1, 600, ""};
}

// Saved, read back by the next launch with its replay; a score that falls
// off takes its replay with it.
TEST_F(ScoreBookTest, ScoresAndReplaysAreKeptAndDroppedTogether) {
  ScoreBook book;
  OpenScoreBook(&book, folder_, kNow);
  EXPECT_TRUE(book.table.empty());
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(AddScore(&book, Entry(100 * (i + 1), kNow + i), "rungs-demo 1\n0 -\n"));
  }
  EXPECT_EQ(ReplayCount(), 5);
  ASSERT_TRUE(AddScore(&book, Entry(900, kNow + 10), "rungs-demo 1\n0 X\n"));
  EXPECT_EQ(ReplayCount(), 5);  // the 100's replay went with it

  ScoreBook next;
  OpenScoreBook(&next, folder_, kNow);
  ASSERT_EQ(next.table.size(), 5u);
  EXPECT_EQ(next.table[0].score, 900);
  EXPECT_EQ(next.table[4].score, 200);
  std::ifstream replay(ReplayPath(next, next.table[0]));
  std::string text((std::istreambuf_iterator<char>(replay)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "rungs-demo 1\n0 X\n");

  // A score below the five is not written, nor its replay.
  ASSERT_TRUE(AddScore(&next, Entry(100, kNow + 20), "rungs-demo 1\n"));
  EXPECT_EQ(next.table.back().score, 200);
  EXPECT_EQ(ReplayCount(), 5);

  // A run without a replay, or with one past the bound, keeps its score
  // without a link.
  for (const std::string& replay : {std::string(), std::string(REPLAY_MAX_BYTES + 1, '#')}) {
    ASSERT_TRUE(
        AddScore(&next, Entry(9900, kNow + 30 + static_cast<int64_t>(replay.size())), replay));
    EXPECT_EQ(next.table[0].score, 9900);
    EXPECT_EQ(next.table[0].replay, "");
  }
  EXPECT_EQ(ReplayCount(), 3);

  ASSERT_TRUE(ForgetScores(&next));
  EXPECT_EQ(ReplayCount(), 0);
  OpenScoreBook(&next, folder_, kNow);
  EXPECT_TRUE(next.table.empty());
}

// A damaged table is set aside under a name of its own with one line on
// stderr, and the game starts with an empty one; a missing replay loses
// only its link.
TEST_F(ScoreBookTest, DamageIsSetAsideAndNeverTrusted) {
  const std::string damaged[] = {
      "rungs-scores 1\n-500 2026-12-16T19:06:24Z 1 60 -\n", "rungs-scores 9\n",
      std::string("\x89PNG\r\n\x1a\n\0\0\0", 11),
      "rungs-scores 1\n" + std::string(100 * 1024, '#'),  // far too large to be read
  };
  for (const std::string& text : damaged) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Write("scores.txt", text);
    ::testing::internal::CaptureStderr();
    ScoreBook book;
    OpenScoreBook(&book, folder_, kNow);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(book.table.empty());
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("set aside as " + folder_ + "/scores.txt.bad-20251216-000000"),
              std::string::npos)
        << said;
    EXPECT_EQ(Read("scores.txt.bad-20251216-000000"), text);
    EXPECT_FALSE(fs::exists(folder_ + "/scores.txt"));
  }

  Write("scores.txt",
        "rungs-scores 1\n500 2026-12-16T19:06:24Z 2 60 gone.demo\n"
        "400 2026-12-16T19:06:25Z 1 60 here.demo\n");
  fs::create_directories(folder_ + "/replays");
  Write("replays/here.demo", "rungs-demo 1\n0 -\n");
  ScoreBook book;
  OpenScoreBook(&book, folder_, kNow);
  ASSERT_EQ(book.table.size(), 2u);
  EXPECT_EQ(book.table[0].replay, "");
  EXPECT_EQ(book.table[1].replay, "here.demo");
}

// The page's list is the table as the game reads it: best first, a lost
// replay without its link, a damaged table none at all and left where it
// is, for the game to set aside.
TEST_F(ScoreBookTest, TheListForThePageIsTheTableAsTheGameReadsIt) {
  EXPECT_EQ(ScoreTableJson(folder_), "[]");  // none yet

  Write("scores.txt",
        "rungs-scores 1\n# score made stage frames replay\n"
        "5200 2026-12-16T19:06:24Z 2 8123 here.demo\n"
        "5200 2026-12-16T19:07:00Z 1 60 gone.demo\n"
        "100 2025-01-02T03:04:05Z 4 60 -\n");
  fs::create_directories(folder_ + "/replays");
  Write("replays/here.demo", "rungs-demo 1\n0 -\n");
  EXPECT_EQ(ScoreTableJson(folder_),
            "[{\"rank\":1,\"score\":5200,\"made\":\"2026-12-16T19:06:24Z\",\"stage\":2,"
            "\"replay\":\"" +
                folder_ +
                "/replays/here.demo\"},"
                "{\"rank\":2,\"score\":5200,\"made\":\"2026-12-16T19:07:00Z\",\"stage\":1,"
                "\"replay\":null},"
                "{\"rank\":3,\"score\":100,\"made\":\"2025-01-02T03:04:05Z\",\"stage\":4,"
                "\"replay\":null}]");

  const std::string damaged = "rungs-scores 1\n5200 yesterday 2 60 -\n";
  Write("scores.txt", damaged);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ScoreTableJson(folder_), "[]");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Read("scores.txt"), damaged);
}

// A folder named with a quote or a backslash (a Windows path) is still JSON.
TEST_F(ScoreBookTest, TheListForThePageEscapesTheFolder) {
  const std::string odd = folder_ + "/a \"quoted\" \\ folder";
  fs::create_directories(odd + "/replays");
  std::ofstream(odd + "/scores.txt") << "rungs-scores 1\n400 2026-12-16T19:06:25Z 1 60 r.demo\n";
  std::ofstream(odd + "/replays/r.demo") << "rungs-demo 1\n";
  const std::string json = ScoreTableJson(odd);
  EXPECT_NE(json.find("/a \\\"quoted\\\" \\\\ folder/replays/r.demo\""), std::string::npos) << json;
}

// Where the folder cannot be written, the score stays in memory with one
// line on stderr; the game goes on.
TEST_F(ScoreBookTest, AFolderThatCannotBeWrittenKeepsTheScoreInMemory) {
  const std::string in_the_way = folder_ + "/file";
  Write("file", "not a folder");
  ScoreBook book;
  OpenScoreBook(&book, in_the_way, kNow);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(AddScore(&book, Entry(700, kNow), "rungs-demo 1\n"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("rungs: cannot save the scores in " + in_the_way), std::string::npos) << said;
  ASSERT_EQ(book.table.size(), 1u);
  EXPECT_EQ(book.table[0].score, 700);
}

// Adds `count` scores, `first_score` and every 200 above it, from a child
// process whose files may grow to `limit` bytes; the child's exit status is
// how many were saved.
int AddInChild(const std::string& folder, int first_score, int count, rlim_t limit) {
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    const rlimit size = {limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    ScoreBook book;
    OpenScoreBook(&book, folder, kNow);
    int saved = 0;
    for (int i = 0; i < count; ++i) {
      const std::string replay = "rungs-demo 1\n" + std::string(200, '#') + "\n0 -\n";
      saved += AddScore(&book, Entry(first_score + 200 * i, kNow + first_score + i), replay);
    }
    _exit(saved);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A disk that fills while the table is written leaves the table before it
// whole; two games saving at once keep both their scores.
TEST_F(ScoreBookTest, AFullDiskOrASecondGameLosesNothing) {
  ASSERT_EQ(AddInChild(folder_, 1000, 2, RLIM_INFINITY), 2);
  const std::string before = Read("scores.txt");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(AddInChild(folder_, 5000, 1, 100), 0);  // room for nothing
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Read("scores.txt"), before);

  fs::remove_all(folder_);
  fs::create_directories(folder_);
  // One game makes the odd hundreds, the other the even ones, each a score
  // better than the last: the table ends with the best of both.
  const pid_t first = fork();
  if (first == 0) _exit(AddInChild(folder_, 100, 40, RLIM_INFINITY));
  EXPECT_EQ(AddInChild(folder_, 200, 40, RLIM_INFINITY), 40);
  int status = 0;
  waitpid(first, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 40);
  ScoreBook book;
  OpenScoreBook(&book, folder_, kNow);
  ASSERT_EQ(book.table.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(book.table[i].score, 8000 - 100 * i);
  EXPECT_EQ(ReplayCount(), 5);
}

}  // namespace
