// Long runs of the whole game with random input: every stage played for
// 100,000 frames through deaths, game overs and returns to the title, with
// the frame loop's checks holding in every frame. Built with the sanitizers,
// this is also the test that the game never reads or writes out of bounds.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/game_state.h"
#include "harness.h"
#include "platform/shell.h"
#include "shell/frame_loop.h"

namespace {

constexpr int kFrames = 100000;

// A small generator of our own, so the run is the same on every machine.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

 private:
  uint32_t state_;
};

TEST(LongRun, EveryStageWithRandomInput) {
  const int keys[] = {SCAN_X, SCAN_C, SCAN_UP, SCAN_DOWN, SCAN_LEFT, SCAN_RIGHT};
  for (int stage = 0; stage < STAGE_COUNT; ++stage) {
    Harness harness(stage);
    Random random(12345u + static_cast<uint32_t>(stage));
    FrameInput input{};
    int runs = 0;  // runs started from the title
    int play_frames = 0;
    int was_in_game = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      if (frame % 8 == 0) {
        // Now and then press or release one key; mostly keep walking.
        const int key = keys[random.Next() % 6];
        input.keys[key] = static_cast<uint8_t>(random.Next() % 3 != 0);
      }
      SetScriptedInput(&input);
      SetScriptedClock(true, 1765843200 + frame / 60);
      ASSERT_TRUE(RunFrame()) << "frame " << frame;
      ASSERT_GE(game.active_object_count, 0);
      ASSERT_LE(game.active_object_count, OBJECT_TABLE_SIZE) << "stage " << stage;
      ASSERT_GE(game.stage_index, 0);
      ASSERT_LE(game.stage_index, STAGE_COUNT);
      if (game.in_game == 1 && was_in_game == 0) ++runs;
      was_in_game = game.in_game;
      if (game.scene_counter == SCENE_PLAYING) ++play_frames;
    }
    EXPECT_GT(runs, 1) << "stage " << stage << ": no run ended and started again";
    EXPECT_GT(play_frames, kFrames / 4) << "stage " << stage;
  }
}

}  // namespace
