// Long play of every stage, with the calendar clock ticking one second every
// 60 frames so that the climbers' draws vary: the count stays within the
// table, and the wandering climbers never leave their floors and ladders.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "core/game_state.h"
#include "flow/flow.h"
#include "object_stage.h"
#include "objects/objects.h"

namespace {

constexpr int kFrames = 100000;
constexpr int kFramesPerSecond = 60;

// The heights at which stage 4's climbers walk.
constexpr int kStage4WalkingY[] = {96, 112, 128, 208, 224, 320, 336, 384, 416, 512, 528};

bool OnALadder(const StageObject& o) {
  return o.climb_up == 1 || o.climb_down == 1;
}

TEST(LongRun, EveryStageKeepsItsRecordsInBounds) {
  for (int stage = 0; stage < STAGE_COUNT; ++stage) {
    SCOPED_TRACE(::testing::Message() << "stage index " << stage);
    StartStageObjects(stage, kClockBitZero);
    for (int frame = 0; frame < kFrames; ++frame) {
      SetClock(kClockBitZero + frame / kFramesPerSecond);
      RunThroughFrame(frame);
      ASSERT_GE(game.active_object_count, 0);
      ASSERT_LE(game.active_object_count, OBJECT_TABLE_SIZE) << "frame " << frame;
      if (stage == 0) continue;  // stage 1's climbers leave at the left edge
      for (int i = 0; i < game.active_object_count; ++i) {
        const StageObject& o = Record(i);
        if (o.kind != KIND_CLIMBER || OnALadder(o)) continue;
        // Walking: standing on a floor cell, inside the screen's walls.
        ASSERT_EQ(o.y % TILE_SIZE, 0) << "record " << i << " frame " << frame;
        ASSERT_GE(o.x, 32) << "record " << i << " frame " << frame;
        ASSERT_LE(o.x, 784) << "record " << i << " frame " << frame;
        ASSERT_EQ(o.live, 1) << "record " << i << " frame " << frame;
        if (stage == 3) {
          const bool at_a_walking_height =
              std::find(std::begin(kStage4WalkingY), std::end(kStage4WalkingY), o.y) !=
              std::end(kStage4WalkingY);
          ASSERT_TRUE(at_a_walking_height)
              << "record " << i << " at y " << o.y << " frame " << frame;
        }
      }
    }
    if (stage == 3) {
      EXPECT_EQ(game.active_object_count, 6);
    }
  }
}

}  // namespace
