// The title screen, the instructions picture, and the start of a run.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/game_state.h"
#include "core/input.h"
#include "harness.h"

namespace {

using Calls = std::vector<std::string>;

// Matches a whole logged call, so a sound's name without its trailing arguments is not found.
bool Contains(const Calls& calls, const std::string& call) {
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST(Title, FirstFrameStartsTheMusicOnceAndDrawsTheTitle) {
  Harness harness;
  harness.Frame();
  EXPECT_EQ(harness.Sounds(), (Calls{"start sound/title2.ogg 3"}));
  EXPECT_EQ(harness.Draws(),
            (Calls{"image picture/title.png 96 72 1", "text PLESS 3 BUTTON 300 410 18"}));
  harness.Frame();
  // Passes only because Sounds() holds the latest frame's calls: the start logged on the first
  // frame is gone by the second.
  EXPECT_TRUE(harness.Sounds().empty());
}

TEST(Title, EachPhaseNeedsAFreshPress) {
  Harness harness;
  harness.Frames(5, {{SCAN_X}});  // held from the first frame: count 1 only once
  EXPECT_EQ(game.title_phase, 2);
  harness.Frames(5, {{SCAN_X}});  // still the same press
  EXPECT_EQ(game.title_phase, 2);
  EXPECT_EQ(harness.Draws(), (Calls{"image picture/game.png 0 0 1"}));
  // A frame with no key held ends the press; without it the next key would not count as fresh.
  harness.Frame();
  // Both keys go down in one frame, so the count jumps from 0 to 2 and never equals the 1 that
  // marks a fresh press.
  harness.Frame({{SCAN_X, SCAN_C}});  // count 2 at once: ignored
  EXPECT_EQ(game.title_phase, 2);
  harness.Frame();
  harness.Frame({{SCAN_C}});
  EXPECT_EQ(game.title_phase, 3);
  EXPECT_EQ(game.in_game, 1);
}

TEST(Title, PressOnInstructionsStartsTheRunInThatFrame) {
  Harness harness;
  harness.StartRun();
  // The instructions picture is still drawn in the frame that starts the run, with the stage intro
  // and the HUD after it.
  EXPECT_EQ(harness.Draws(), (Calls{"image picture/game.png 0 0 1", "text STAGE 1 340 300 22",
                                    "text SCORE = 000000 10 10 14", "text STAGE = 1 350 10 14",
                                    "text LIFE = 3 600 10 14", "text BONUS = 5500 600 25 14"}));
  EXPECT_EQ(harness.Sounds(), (Calls{"stop sound/title2.ogg", "start sound/start.ogg 1"}));
  harness.Frame();
  EXPECT_TRUE(Contains(harness.Sounds(), "stop sound/title2.ogg"));  // every frame of the run
}

TEST(Title, PracticeStageStartsEveryRunThere) {
  Harness harness(2);
  // The harness takes a zero-based index, so 2 appears on screen as STAGE 3.
  EXPECT_EQ(game.stage_index, 2);
  harness.StartRun();
  EXPECT_TRUE(Contains(harness.Draws(), "text STAGE 3 340 300 22"));
}

}  // namespace
