// The rules every stage shares: the draw, the first play frame, landing and
// gravity, and the wandering climber's ladder decisions.
#include <gtest/gtest.h>

#include <vector>

#include "core/game_state.h"
#include "flow/flow.h"
#include "object_stage.h"
#include "objects/objects.h"

namespace {

TEST(RandomBit, DependsOnTheCalendarSecondAlone) {
  // Bit 16 of seed * 214013 + 2531011: 0x269EC3 for seed 0, 0x29E2C0 for seed 1.
  SetClock(0);
  EXPECT_EQ(RandomBit(), 0);
  SetClock(1);
  EXPECT_EQ(RandomBit(), 1);
  EXPECT_EQ(RandomBit(), 1) << "reseeded before every draw";
  SetClock((int64_t{1} << 32) + 1);
  EXPECT_EQ(RandomBit(), 1) << "only the low 32 bits of the seconds seed it";
  SetClock(kClockBitZero);
  EXPECT_EQ(RandomBit(), 0);
  SetClock(kClockBitOne);
  EXPECT_EQ(RandomBit(), 1);
}

TEST(FirstPlayFrame, ActivatesAndMovesNothingWhateverTheCountHolds) {
  for (int stage = 0; stage < STAGE_COUNT; ++stage) {
    SCOPED_TRACE(stage);
    StartStageObjects(stage);
    game.active_object_count = 40;  // left over from the previous attempt
    RunThroughFrame(0);
    EXPECT_EQ(game.active_object_count, 40);
    for (int i = 0; i < OBJECT_TABLE_SIZE; ++i) {
      const StageObject& record = Record(i);
      const StageObject& initial = object_table_initial[stage][i];
      EXPECT_EQ(record.live, 0) << i;
      EXPECT_EQ(record.x, initial.x) << i;
      EXPECT_EQ(record.y, initial.y) << i;
    }
  }
}

TEST(UpdateObjects, DoesNothingPastTheLastStage) {
  StartStageObjects(0);
  game.stage_index = STAGE_COUNT;
  game.stage_frame = 1;
  UpdateObjects();
  EXPECT_EQ(game.active_object_count, 0);
}

// Stage 1's walker leaves its ledge at x = 743 (frame 88) and drops onto the
// top floor: 0, 1, 1, 2, 2, ... pixels a frame, and one frame after its bottom
// enters the floor cell it stands on the cell's top.
TEST(Falling, DropsOneMorePixelEveryOtherFrameAndSnapsOntoTheFloor) {
  StartStageObjects(0);
  RunThroughFrame(87);
  const std::vector<int> expected_y = {48, 49, 50, 52, 54, 57, 60, 64, 68, 73, 78, 84, 90, 97, 96};
  for (size_t i = 0; i < expected_y.size(); ++i) {
    RunFrames(1);
    EXPECT_EQ(Record(0).y, expected_y[i]) << "frame " << 88 + i;
  }
  EXPECT_EQ(Record(0).x, 831 - 102);
  RunFrames(1);
  EXPECT_EQ(Record(0).y, 96);
}

// Stage 4's stretch at y 384 (x 32..48) has a ladder rising at x 48, column 3,
// to the ladder-top cell of the floor at y 224.
TEST(ClimberStep, ClimbsWhenTheDrawIsOneAndWalksOnWhenItIsZero) {
  PlaceClimber(3, 47, 384, DIR_RIGHT, kClockBitZero);
  RunFrames(2);
  EXPECT_EQ(Record(0).x, 47) << "turned back at the stretch's end";
  EXPECT_EQ(Record(0).y, 384);
  EXPECT_EQ(Record(0).dir, DIR_LEFT);
  EXPECT_EQ(Record(0).climb_up, 0);

  PlaceClimber(3, 47, 384, DIR_RIGHT, kClockBitOne);
  RunFrames(2);
  EXPECT_EQ(Record(0).x, 48);
  EXPECT_EQ(Record(0).y, 383);
  EXPECT_EQ(Record(0).dir, DIR_NONE);
  EXPECT_EQ(Record(0).climb_up, 1);
}

TEST(ClimberStep, AClimbOnceDecidedGoesOnWhateverLaterDrawsSay) {
  PlaceClimber(3, 47, 384, DIR_RIGHT, kClockBitOne);
  RunFrames(2);
  SetClock(kClockBitZero);
  RunFrames(143);
  EXPECT_EQ(Record(0).x, 48);
  EXPECT_EQ(Record(0).y, 240);
  EXPECT_EQ(Record(0).climb_up, 1);
}

// The frame the climber's top rises one pixel above the ladder-top row, it
// turns toward the middle, steps one pixel and is lifted onto the cell.
TEST(ClimberStep, TheTopOfAClimbTurnsStepsAndLandsInOneFrame) {
  PlaceClimber(3, 47, 384, DIR_RIGHT, kClockBitOne);
  RunFrames(145);
  EXPECT_EQ(Record(0).y, 240);
  RunFrames(1);
  EXPECT_EQ(Record(0).x, 49);
  EXPECT_EQ(Record(0).y, 224);
  EXPECT_EQ(Record(0).dir, DIR_RIGHT);
  EXPECT_EQ(Record(0).climb_up, 0);
  EXPECT_EQ(Record(0).vy, -0.5) << "standing: landing zeroed it, gravity took 0.5";
}

// Walking over that ladder-top cell (x 48, y 224) the draw decides a descent:
// 2 pixels on the first frame and 1 after, through the ladder-top cell without
// a snap, ending on the wall under the ladder turned away from the middle.
TEST(ClimberStep, ADescentStartsWithTwoPixelsAndEndsTurnedAway) {
  PlaceClimber(3, 49, 224, DIR_LEFT, kClockBitZero);
  RunFrames(2);
  EXPECT_EQ(Record(0).x, 47);
  EXPECT_EQ(Record(0).y, 224);
  EXPECT_EQ(Record(0).climb_down, 0);

  PlaceClimber(3, 49, 224, DIR_LEFT, kClockBitOne);
  RunFrames(2);
  EXPECT_EQ(Record(0).x, 48);
  EXPECT_EQ(Record(0).y, 226);
  EXPECT_EQ(Record(0).dir, DIR_NONE);
  EXPECT_EQ(Record(0).climb_down, 1);
  RunFrames(1);
  EXPECT_EQ(Record(0).y, 227) << "inside the ladder-top cell, not snapped";
  RunFrames(156);
  EXPECT_EQ(Record(0).y, 383);
  EXPECT_EQ(Record(0).climb_down, 1);
  RunFrames(1);
  EXPECT_EQ(Record(0).y, 384);
  EXPECT_EQ(Record(0).climb_down, 0);
  EXPECT_EQ(Record(0).dir, DIR_LEFT);
  EXPECT_EQ(Record(0).x, 47);
}

TEST(ClimberStep, ClimbersDrawingInTheSameSecondChooseAlike) {
  // Stage 4 records 0 and 5 both stand at y 224; put them at two ladders.
  for (const int64_t clock : {kClockBitZero, kClockBitOne}) {
    PlaceClimber(3, 49, 224, DIR_LEFT, clock);
    StageObject& other = Record(1);
    other = Record(0);
    other.x = 129;  // ladder-top cell at x 128, column 8
    game.active_object_count = 2;
    RunFrames(2);
    EXPECT_EQ(Record(0).climb_down, Record(1).climb_down);
    EXPECT_EQ(Record(0).climb_down, clock == kClockBitOne ? 1 : 0);
  }
}

}  // namespace
