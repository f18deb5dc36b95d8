// A replay that nobody sees draws nothing, and plays the same game: every
// demo, from the title and at each practice stage, gives the same frames
// (state and sounds, frame by frame) and the same outcome with its pictures
// drawn and without them.
#include "shell/replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/game_state.h"
#include "flow/render.h"
#include "shell/trace.h"

namespace {

// Every frame's trace line as a run makes it.
struct Lines {
  TraceWriter trace;
  std::vector<std::string> lines;
};

void KeepLine(int64_t frame, void* context) {
  Lines& kept = *static_cast<Lines*>(context);
  kept.lines.push_back(kept.trace.FormatFrame(frame));
}

// The line with its draws left out.
std::string Undrawn(const std::string& line) {
  const size_t draws = line.find(",\"draws\":");
  const size_t sounds = line.find(",\"sounds\":");
  if (draws == std::string::npos || sounds == std::string::npos) return line;
  return line.substr(0, draws) + ",\"draws\":[]" + line.substr(sounds);
}

Options DemoOptions(const std::filesystem::path& demo, int stage) {
  Options options;
  options.headless = true;
  options.playdemo_path = demo.string();
  options.stage = stage;
  return options;
}

std::vector<std::string> Frames(const Options& options, bool drawn) {
  Lines kept;
  RunWatch watch;
  watch.frame_done = KeepLine;
  watch.context = &kept;
  SetPicturesDrawn(drawn);
  RunWithOptions(options, &watch);
  SetPicturesDrawn(true);
  return kept.lines;
}

struct Verdict {
  int status;
  ReplayOutcome outcome;
  std::vector<int32_t> high_scores;
};

Verdict Replayed(const Options& options) {
  Verdict verdict{};
  verdict.status = ReplayDemo(options, &verdict.outcome);
  verdict.high_scores.assign(game.high_scores, game.high_scores + HIGH_SCORE_ROWS);
  return verdict;
}

std::string Describe(const Verdict& verdict) {
  const ReplayOutcome& o = verdict.outcome;
  std::string text = "status " + std::to_string(verdict.status) + ", ran " + std::to_string(o.ran) +
                     ", end " + std::to_string(static_cast<int>(o.end)) + ", frames " +
                     std::to_string(o.frames) + ", games " + std::to_string(o.games) + ", game " +
                     o.game + ", score " + std::to_string(o.score) + ", stage " +
                     std::to_string(o.stage) + ", high scores";
  for (int32_t score : verdict.high_scores) text += " " + std::to_string(score);
  return text;
}

// The demo at `stage` (0: as it is) gives the same outcome unseen as drawn,
// and frame by frame the same state and sounds, with no draws at all unseen.
void ExpectUnseenAsDrawn(const std::filesystem::path& demo, int stage) {
  SCOPED_TRACE(demo.filename().string() + " at stage " + std::to_string(stage));
  Options options = DemoOptions(demo, stage);

  // The outcome: unseen (no trace), then drawn for its trace.
  const Verdict unseen = Replayed(options);
  const std::string trace = ::testing::TempDir() + "unseen_replay.jsonl";
  options.trace_path = trace;
  const Verdict drawn = Replayed(options);
  std::filesystem::remove(trace);
  EXPECT_EQ(Describe(unseen), Describe(drawn));
  options.trace_path.clear();

  const std::vector<std::string> with = Frames(options, true);
  const std::vector<std::string> without = Frames(options, false);
  ASSERT_EQ(with.size(), without.size());
  EXPECT_EQ(static_cast<int64_t>(with.size()), drawn.outcome.ran ? drawn.outcome.frames : 0);
  bool any_drawn = false;
  for (size_t i = 0; i < with.size(); ++i) {
    any_drawn = any_drawn || with[i] != Undrawn(with[i]);
    ASSERT_EQ(Undrawn(with[i]), without[i]) << "frame " << i;
  }
  EXPECT_EQ(any_drawn, !with.empty());
}

// A game from the title through stage 1 into stage 2, stage 4 to the ending,
// and a demo that is refused.
TEST(UnseenReplay, PlaysAsDrawn) {
  const std::filesystem::path demos = RUNGS_TEST_DEMOS;
  ExpectUnseenAsDrawn(demos / "stage1_clear.demo", 0);
  ExpectUnseenAsDrawn(demos / "stage4_ending.demo", 4);
  ExpectUnseenAsDrawn(demos / "bad_key.demo", 0);
}

// Every demo, as it is and at each practice stage.
TEST(LongRun, UnseenReplayPlaysEveryDemoAsDrawn) {
  std::vector<std::filesystem::path> demos;
  for (const auto& entry : std::filesystem::directory_iterator(RUNGS_TEST_DEMOS)) {
    if (entry.path().extension() == ".demo") demos.push_back(entry.path());
  }
  ASSERT_GE(demos.size(), 5u);
  for (const auto& demo : demos) {
    for (int stage = 0; stage <= 4; ++stage) ExpectUnseenAsDrawn(demo, stage);
  }
}

}  // namespace
