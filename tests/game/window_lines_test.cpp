// The window's own lines (the viewer's, the board's, the keys, the stage
// times) go where the game draws no text on the screen on show: every text
// the game draws in the demos' frames is held against the band of its
// screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/probe.h"
#include "platform/sdl/overlay_layout.h"
#include "shell/frame_loop.h"
#include "shell/run.h"

namespace {

struct Seen {
  SceneShown screen = SceneShown::Title;  // the next frame's
  std::vector<std::string> covered;       // the game's texts under a band
  int screens[4] = {};                    // frames of each SceneShown
};

// Whether the text drawn at (x, y) in letters of `size` pixels, running
// right from x, meets the band [left, right) x [top, bottom).
bool Meets(int x, int y, int size, int left, int right, int top, int bottom) {
  return y < bottom && y + size > top && x < right && left < SCREEN_WIDTH;
}

void HoldTexts(int64_t frame, void* context) {
  Seen& seen = *static_cast<Seen*>(context);
  // The frame showed the screen it began on.
  const SceneShown screen = seen.screen;
  seen.screen = SceneNow();
  ++seen.screens[static_cast<int>(screen)];
  for (int i = 0; i < GetCallCount(); ++i) {
    const CallRecord& call = GetCall(i);
    // The points shown by the figure move with it: not the screen's texts.
    if (call.kind != CallKind::Text || call.font_size <= 9) continue;
    // In play the stage times are at the right, under the HUD, too.
    const bool covered = screen == SceneShown::Title
                             ? Meets(call.x, call.y, call.font_size, 0, SCREEN_WIDTH,
                                     kTitleLinesTop, kTitleLinesBottom)
                             : Meets(call.x, call.y, call.font_size, 0, kBelowHudRight,
                                     kBelowHudTop, kBelowHudBottom) ||
                                   (screen == SceneShown::Playing &&
                                    Meets(call.x, call.y, call.font_size, kStageTimesLeft,
                                          SCREEN_WIDTH, kStageTimesTop, kStageTimesBottom));
    if (covered) {
      seen.covered.push_back("frame " + std::to_string(frame) + ": \"" + call.name + "\" at " +
                             std::to_string(call.x) + "," + std::to_string(call.y));
    }
  }
}

TEST(WindowLines, KeepClearOfTheGamesTexts) {
  static_assert(kTitleLinesBottom <= SCREEN_HEIGHT);
  const std::filesystem::path demos = RUNGS_TEST_DEMOS;
  struct Case {
    const char* demo;
    int stage;
  };
  // Title, instructions, play, deaths and the game over; a clear; the
  // ending and back to the title.
  int screens[4] = {};
  for (const Case& c :
       {Case{"game_over.demo", 0}, Case{"stage1_clear.demo", 0}, Case{"stage4_ending.demo", 4}}) {
    SCOPED_TRACE(c.demo);
    Options options;
    options.headless = true;
    options.playdemo_path = (demos / c.demo).string();
    options.stage = c.stage;
    Seen seen;
    RunWatch watch;
    watch.frame_done = HoldTexts;
    watch.context = &seen;
    RunWithOptions(options, &watch);
    ASSERT_TRUE(watch.ran);
    EXPECT_EQ(seen.covered, std::vector<std::string>{});
    for (int i = 0; i < 4; ++i) screens[i] += seen.screens[i];
  }
  for (const int frames : screens) EXPECT_GT(frames, 0);
}

}  // namespace
