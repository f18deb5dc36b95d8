// Plays the committed demos of tests/demos through the real program, headless,
// and checks in the trace (one JSON object per frame) that each shows what it
// is named after: a stage cleared, the ending reached, a game lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/game_state.h"

namespace {

const std::string kProgram = RUNGS_PROGRAM;
const std::string kDemos = RUNGS_DEMO_DIR;

// The trace shows the clear with the counter at 301..550: the play frame that
// reaches the hut sets SCENE_CLEAR and counts it on at its end.
constexpr int kClearFirst = SCENE_CLEAR + 1;
constexpr int kClearFrames = SCENE_CLEAR_LAST - SCENE_CLEAR;

// One frame of a trace, with the few lookups the checks need. Every key of a
// trace line is unique, so a plain search for "key": finds its value.
class TraceFrame {
 public:
  explicit TraceFrame(std::string text) : text_(std::move(text)) {}

  // The integer value of "key":N.
  long Int(const char* key) const { return ValueAfter(std::string("\"") + key + "\":"); }
  // The first element of "key":[N,...].
  long First(const char* key) const { return ValueAfter(std::string("\"") + key + "\":["); }
  // Whether this frame's draws (or sounds) contain `call`, written as in the trace.
  bool Drew(const std::string& call) const { return Section("draws").find(call) != npos; }
  bool Played(const std::string& call) const { return Section("sounds").find(call) != npos; }
  bool DrewNothing() const { return Section("draws") == "[]"; }

 private:
  static constexpr size_t npos = std::string::npos;

  long ValueAfter(const std::string& prefix) const {
    const size_t at = text_.find(prefix);
    if (at == npos) {
      ADD_FAILURE() << "no " << prefix << " in " << text_.substr(0, 80);
      return -999999;
    }
    return std::strtol(text_.c_str() + at + prefix.size(), nullptr, 10);
  }

  // The JSON array after "key": up to the next top-level key (draws and sounds
  // are the last two keys of a line).
  std::string Section(const char* key) const {
    const std::string prefix = std::string("\"") + key + "\":";
    const size_t at = text_.find(prefix);
    if (at == npos) return "";
    const size_t start = at + prefix.size();
    const size_t end =
        key == std::string("draws") ? text_.find(",\"sounds\":", start) : text_.rfind('}');
    return text_.substr(start, end - start);
  }

  std::string text_;
};

using Trace = std::vector<TraceFrame>;

// This test program's scratch folder, removed when it ends.
std::filesystem::path ScratchFolder() {
  return std::filesystem::temp_directory_path() / ("rungs_playthrough_" + std::to_string(getpid()));
}

class Scratch : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder(), ignored);
  }
};

const auto* const kScratch = ::testing::AddGlobalTestEnvironment(new Scratch);

// A folder of its own for each test, so tests may run side by side.
std::filesystem::path WorkFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  const std::filesystem::path folder = ScratchFolder() / name;
  std::filesystem::create_directories(folder);
  return folder;
}

// Runs `rungs --headless --playdemo DEMO --trace ... EXTRA` and reads the trace.
Trace Play(const std::string& demo, const std::string& extra = "") {
  const std::filesystem::path trace_path = WorkFolder() / "trace.jsonl";
  const std::string command = "'" + kProgram + "' --headless --playdemo '" + kDemos + "/" + demo +
                              "' --trace '" + trace_path.string() + "' " + extra;
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  Trace trace;
  std::ifstream in(trace_path);
  for (std::string line; std::getline(in, line);) trace.emplace_back(line);
  std::filesystem::remove(trace_path);
  return trace;
}

// The index of the first frame at or after `from` that meets `test`, or -1.
template <typename Test>
int Find(const Trace& trace, Test test, int from = 0) {
  for (int i = from; i < static_cast<int>(trace.size()); ++i) {
    if (test(trace[i])) return i;
  }
  return -1;
}

int FindScene(const Trace& trace, int scene, int from = 0) {
  return Find(
      trace, [scene](const TraceFrame& f) { return f.Int("scene_counter") == scene; }, from);
}

// The run starts from the title in `stage` (1..4): the title, the
// instructions, then a first intro frame that shows "STAGE n".
void ExpectStartFromTitle(const Trace& trace, int stage) {
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0].Int("title_phase"), TITLE_PHASE_TITLE);
  const auto instructions = [](const TraceFrame& f) {
    return f.Int("title_phase") == TITLE_PHASE_INSTRUCTIONS;
  };
  EXPECT_NE(Find(trace, instructions), -1);
  const int start = Find(trace, [](const TraceFrame& f) { return f.Int("in_game") == 1; });
  ASSERT_NE(start, -1);
  EXPECT_TRUE(trace[start].Drew("[\"text\",\"STAGE " + std::to_string(stage) + "\",340,300,22]"));
}

// The clear that starts at trace[first]: the counter runs 301..550 in the
// cleared stage, with the score standing still; the frame after credits the
// bonus. Returns the index of that frame.
int ExpectClear(const Trace& trace, int first, int stage_index) {
  EXPECT_LE(first + kClearFrames, static_cast<int>(trace.size()) - 1);
  if (first + kClearFrames >= static_cast<int>(trace.size())) return -1;
  const long score = trace[first].Int("score");
  for (int k = 0; k < kClearFrames; ++k) {
    const TraceFrame& frame = trace[first + k];
    EXPECT_EQ(frame.Int("scene_counter"), kClearFirst + k);
    EXPECT_EQ(frame.Int("stage_index"), stage_index);
    EXPECT_EQ(frame.Int("score"), score);
  }
  const TraceFrame& last = trace[first + kClearFrames - 1];
  const TraceFrame& after = trace[first + kClearFrames];
  EXPECT_GT(last.Int("bonus"), 0);
  EXPECT_EQ(after.Int("score"), score + last.Int("bonus"));
  EXPECT_EQ(after.Int("stage_index"), stage_index + 1);
  return first + kClearFrames;
}

TEST(Playthrough, Stage1Clear) {
  const Trace trace = Play("stage1_clear.demo");
  ExpectStartFromTitle(trace, 1);
  EXPECT_EQ(FindScene(trace, SCENE_DEATH), -1) << "the figure died on the way";

  const int clear = FindScene(trace, kClearFirst);
  ASSERT_NE(clear, -1) << "the goal was never reached";
  EXPECT_EQ(trace[clear].Int("player_x"), 464);
  EXPECT_EQ(trace[clear].Int("player_y"), 560);
  EXPECT_EQ(trace[clear].Int("lives"), STARTING_LIVES);

  const int next = ExpectClear(trace, clear, 0);
  ASSERT_NE(next, -1);
  EXPECT_EQ(trace[next].Int("scene_counter"), 0);
  ASSERT_LT(next + 1, static_cast<int>(trace.size()));
  EXPECT_TRUE(trace[next + 1].Drew("[\"text\",\"STAGE 2\",340,300,22]"));
  EXPECT_EQ(trace[next + 1].Int("stage_index"), 1);
}

TEST(Playthrough, Stage4Ending) {
  const Trace trace = Play("stage4_ending.demo", "--stage 4");
  ExpectStartFromTitle(trace, 4);
  EXPECT_EQ(FindScene(trace, SCENE_DEATH), -1) << "the figure died on the way";

  const int clear = FindScene(trace, kClearFirst);
  ASSERT_NE(clear, -1) << "the goal was never reached";
  EXPECT_EQ(trace[clear].Int("player_x"), 96);
  EXPECT_EQ(trace[clear].Int("player_y"), 544);

  const int insertion = ExpectClear(trace, clear, 3);
  ASSERT_NE(insertion, -1);
  EXPECT_EQ(trace[insertion].Int("scene_counter"), SCENE_HIGH_SCORE);
  const long score = trace[insertion].Int("score");
  EXPECT_GT(score, 0);

  // The frame that runs the insertion draws nothing at all; the ending follows.
  ASSERT_LT(insertion + 2, static_cast<int>(trace.size()));
  const TraceFrame& inserted = trace[insertion + 1];
  EXPECT_EQ(inserted.Int("scene_counter"), SCENE_ENDING);
  EXPECT_TRUE(inserted.DrewNothing());
  EXPECT_EQ(inserted.First("high_scores"), score);
  EXPECT_TRUE(trace[insertion + 2].Drew("[\"text\",\"GAME CLEAR!!\",240,160,30]"));

  // A fresh X leaves the ending for the title, back at the practice stage.
  const int title = Find(
      trace, [](const TraceFrame& f) { return f.Int("in_game") == 0; }, insertion);
  ASSERT_NE(title, -1) << "the ending was never left";
  EXPECT_EQ(trace[title - 1].Int("scene_counter"), SCENE_ENDING);
  EXPECT_EQ(trace[title - 1].First("keys"), 0);
  EXPECT_EQ(trace[title].First("keys"), 1);
  EXPECT_EQ(trace[title].Int("title_phase"), TITLE_PHASE_TITLE);
  EXPECT_EQ(trace[title].Int("stage_index"), 3);
  EXPECT_EQ(trace[title].Int("score"), 0);
  EXPECT_EQ(trace[title].First("high_scores"), score);
  ASSERT_LT(title + 1, static_cast<int>(trace.size()));
  EXPECT_TRUE(trace[title + 1].Drew("[\"text\",\"PLESS 3 BUTTON\",300,410,18]"));
}

TEST(Playthrough, GameOver) {
  const Trace trace = Play("game_over.demo");
  ExpectStartFromTitle(trace, 1);

  // Four lives lost, one after the other.
  std::vector<long> lives = {trace[0].Int("lives")};
  for (const TraceFrame& frame : trace) {
    if (frame.Int("lives") != lives.back()) lives.push_back(frame.Int("lives"));
  }
  EXPECT_EQ(lives, (std::vector<long>{3, 2, 1, 0, -1, 3}));

  // The last death's final frame sets the game-over scene; the screen follows.
  const int over = FindScene(trace, SCENE_GAME_OVER);
  ASSERT_NE(over, -1);
  ASSERT_LT(over + 1, static_cast<int>(trace.size()));
  EXPECT_TRUE(trace[over + 1].Drew("[\"text\",\"GAME OVER\",320,270,18]"));
  EXPECT_TRUE(trace[over + 1].Drew("[\"text\",\"LIFE = -1\",600,10,14]"));
  EXPECT_EQ(trace[over].First("high_scores"), std::max(0L, trace[over].Int("score")));

  // X held from the death into the game-over screen does not leave it.
  EXPECT_GT(trace[over].First("keys"), 1);
  const int released = Find(
      trace, [](const TraceFrame& f) { return f.First("keys") == 0; }, over);
  ASSERT_NE(released, -1);
  for (int i = over; i < released; ++i) {
    EXPECT_EQ(trace[i].Int("scene_counter"), SCENE_GAME_OVER) << "frame " << i;
    EXPECT_EQ(trace[i].Int("in_game"), 1) << "frame " << i;
  }

  // A fresh X returns to the title, and the title music starts again.
  const int title = Find(
      trace, [](const TraceFrame& f) { return f.Int("in_game") == 0; }, over);
  ASSERT_NE(title, -1) << "the game-over screen was never left";
  EXPECT_GT(title, released);
  EXPECT_EQ(trace[title].First("keys"), 1);
  EXPECT_EQ(trace[title].Int("title_phase"), TITLE_PHASE_TITLE);
  EXPECT_EQ(trace[title].Int("lives"), STARTING_LIVES);
  EXPECT_EQ(trace[title].Int("score"), 0);
  ASSERT_LT(title + 1, static_cast<int>(trace.size()));
  EXPECT_TRUE(trace[title + 1].Played("[\"start\",\"sound/title2.ogg\",3]"));
}

// A screenshot of play in each stage is written as an 832 x 624 PNG.
class StageScreenshot : public ::testing::TestWithParam<int> {};

constexpr int kShotFrame = 300;  // a play frame of stage_start.demo

uint32_t BigEndian(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

TEST_P(StageScreenshot, IsWritten) {
  const int stage = GetParam();
  const std::filesystem::path shot = WorkFolder() / "shot.png";
  const Trace trace =
      Play("stage_start.demo", "--stage " + std::to_string(stage) + " --screenshot " +
                                   std::to_string(kShotFrame) + ":'" + shot.string() + "'");
  ASSERT_GT(static_cast<int>(trace.size()), kShotFrame);
  EXPECT_EQ(trace[kShotFrame].Int("stage_index"), stage - 1);
  EXPECT_EQ(trace[kShotFrame].Int("scene_counter"), SCENE_PLAYING);

  // The PNG signature, then the IHDR chunk with width and height.
  unsigned char header[24] = {};
  std::ifstream in(shot, std::ios::binary);
  ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header)) << shot;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 1, 3), "PNG");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(header) + 12, 4), "IHDR");
  EXPECT_EQ(BigEndian(header + 16), 832u);
  EXPECT_EQ(BigEndian(header + 20), 624u);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageScreenshot, ::testing::Values(1, 2, 3, 4));

}  // namespace
