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
#include <vector>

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

// Two saves of the same score in the same second but other frames (two
// copies of the game) are both kept, and the next start reads the table.
TEST_F(ScoreBookTest, TwoRunsOfTheSameScoreInOneSecondAreBothKept) {
  ScoreBook first, second;
  OpenScoreBook(&first, folder_, kNow);
  OpenScoreBook(&second, folder_, kNow);
  ASSERT_TRUE(AddScore(&first, {5200, kNow, 2, 8123, ""}, "rungs-demo 1\n0 -\n"));
  ASSERT_TRUE(AddScore(&second, {5200, kNow, 2, 8150, ""}, "rungs-demo 1\n0 X\n"));
  ::testing::internal::CaptureStderr();
  ScoreBook next;
  OpenScoreBook(&next, folder_, kNow);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(next.table.size(), 2u);
  EXPECT_EQ(next.table[0].frames, 8123);
  EXPECT_EQ(next.table[1].frames, 8150);
  EXPECT_NE(next.table[1].replay, "");
  EXPECT_EQ(ReplayCount(), 2);
}

// The sweep removes only the replays the game made, in its own folder: a
// replays/ that is a link to the player's own demos, or a link in it, is
// never followed, after a save as on forgetting the scores; and a file of
// the player's own in replays/ stays.
TEST_F(ScoreBookTest, TheSweepKeepsToTheGamesOwnFiles) {
  const std::string own = folder_ + "/own";
  fs::create_directories(own);
  const std::vector<std::string> demos = {"20251216-000000-100.demo", "mine.demo",
                                          "20251216-000000-100.demo.1-1.part"};
  for (const std::string& name : demos) std::ofstream(own + "/" + name) << "rungs-demo 1\n";
  const std::string scores = folder_ + "/scores";
  fs::create_directories(scores);
  fs::create_directory_symlink(own, scores + "/replays");
  ::testing::internal::CaptureStderr();
  ScoreBook book;
  OpenScoreBook(&book, scores, kNow);
  ASSERT_TRUE(AddScore(&book, Entry(700, kNow), "rungs-demo 1\n0 -\n"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(scores + "/replays is a link, not a folder of the game's own; the score is "
                               "saved without it"),
            std::string::npos)
      << said;
  EXPECT_EQ(book.table[0].replay, "");
  ASSERT_TRUE(ForgetScores(&book));
  for (const std::string& name : demos) EXPECT_TRUE(fs::exists(own + "/" + name)) << name;

  // A replays/ of the game's own, holding a link named as a replay and a
  // demo of the player's.
  fs::remove(scores + "/replays");
  fs::create_directories(scores + "/replays");
  fs::create_symlink(own + "/20251216-000000-100.demo",
                     scores + "/replays/20251216-000000-200.demo");
  std::ofstream(scores + "/replays/best-run.demo") << "rungs-demo 1\n";
  OpenScoreBook(&book, scores, kNow);
  ASSERT_TRUE(AddScore(&book, Entry(700, kNow), "rungs-demo 1\n0 -\n"));
  ASSERT_TRUE(AddScore(&book, Entry(900, kNow + 1), "rungs-demo 1\n0 -\n"));
  ASSERT_TRUE(ForgetScores(&book));
  EXPECT_TRUE(fs::is_symlink(scores + "/replays/20251216-000000-200.demo"));
  EXPECT_TRUE(fs::exists(scores + "/replays/best-run.demo"));
  for (const std::string& name : demos) EXPECT_TRUE(fs::exists(own + "/" + name)) << name;
  int left = 0;
  for (const auto& entry : fs::directory_iterator(scores + "/replays")) left += !entry.is_symlink();
  EXPECT_EQ(left, 1);  // the game's two replays are gone with the scores
}

// What a game killed while writing a replay left is removed at the next
// start, and only that.
TEST_F(ScoreBookTest, HalfWrittenReplaysAreRemovedAtTheNextStart) {
  fs::create_directories(folder_ + "/replays");
  const std::string left[] = {"20251216-000000-5200.demo.part",
                              "20251216-000000-5200.demo.77-3.part",
                              "20251216-000000-5200-2.demo.1234-15.part"};
  const std::string kept[] = {"notes.part", "mine.demo.part", "20251216-000000-5200.demo.x-3.part",
                              "20251216-000000-5200.demo"};
  for (const std::string& name : left) Write("replays/" + name, std::string(5000, '#'));
  for (const std::string& name : kept) Write("replays/" + name, "mine");
  ScoreBook book;
  OpenScoreBook(&book, folder_, kNow);
  for (const std::string& name : left)
    EXPECT_FALSE(fs::exists(folder_ + "/replays/" + name)) << name;
  for (const std::string& name : kept)
    EXPECT_TRUE(fs::exists(folder_ + "/replays/" + name)) << name;
}

// A table that cannot be read and cannot be set aside (a folder the player
// may not read) is told, never taken for none, and never written over.
TEST_F(ScoreBookTest, AFolderThatCannotBeReadIsToldAndLeftAlone) {
  Write("scores.txt", "rungs-scores 1\n500 2026-12-16T19:06:24Z 2 60 -\n");
  const std::string before = Read("scores.txt");
  fs::permissions(folder_, fs::perms::none);
  ::testing::internal::CaptureStderr();
  const pid_t child = fork();
  if (child == 0) {
    if (getuid() == 0 && setuid(65534) != 0) _exit(9);  // root reads everything: be nobody
    ScoreBook book;
    OpenScoreBook(&book, folder_, kNow);
    if (book.fault.empty() || !book.table.empty()) _exit(1);
    if (AddScore(&book, Entry(900, kNow), "rungs-demo 1\n") || book.table.size() != 1) _exit(2);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << said;
  EXPECT_NE(
      said.find("rungs: cannot read the scores: " + folder_ + "/scores.txt: permission denied"),
      std::string::npos)
      << said;
  EXPECT_NE(said.find("the score is kept in memory for this game only"), std::string::npos) << said;
  EXPECT_EQ(Read("scores.txt"), before);
}

// A replay too long to keep is told; the score is saved without it.
TEST_F(ScoreBookTest, AReplayTooLongToKeepIsTold) {
  ScoreBook book;
  OpenScoreBook(&book, folder_, kNow);
  for (const bool told : {false, true}) {
    ::testing::internal::CaptureStderr();
    const std::string replay = told ? "rungs-demo 1\n" : std::string(REPLAY_MAX_BYTES + 1, '#');
    ASSERT_TRUE(AddScore(&book, Entry(told ? 900 : 800, kNow), replay, told));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "rungs: the replay of this run is longer than 1 MiB, too long to keep; the score is "
              "saved without it\n");
    EXPECT_EQ(book.table[0].replay, "");
  }
  EXPECT_EQ(ReplayCount(), 0);
}

// Adds `count` scores, `first_score` and every 200 above it, from a child
// process whose files may grow to `limit` bytes; the child's exit status is
// how many were saved. With `said`, what the child wrote on stderr (through a
// pipe, which no file size limit cuts short).
int AddInChild(const std::string& folder, int first_score, int count, rlim_t limit,
               std::string* said = nullptr) {
  int pipe_ends[2] = {-1, -1};
  if (said != nullptr && pipe(pipe_ends) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    if (said != nullptr) dup2(pipe_ends[1], 2);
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
  if (said != nullptr) {
    close(pipe_ends[1]);
    char block[4096];
    ssize_t got;
    while ((got = read(pipe_ends[0], block, sizeof block)) > 0) said->append(block, got);
    close(pipe_ends[0]);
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
  std::string said;
  EXPECT_EQ(AddInChild(folder_, 5000, 1, 100, &said), 0);  // room for nothing
  EXPECT_EQ(Read("scores.txt"), before);
  // One line, that the score lives in memory only: never that it is kept.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("rungs: cannot save the scores in " + folder_ +
                      ": file too large; the score is kept in memory for this game only"),
            std::string::npos)
      << said;
  int parts = 0;
  for (const auto& entry : fs::directory_iterator(folder_ + "/replays")) {
    parts += entry.path().extension() == ".part";
  }
  EXPECT_EQ(parts, 0);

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
