// Each stage's own rows, rules and turn points, on that stage's map.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "core/game_state.h"
#include "flow/flow.h"
#include "object_stage.h"
#include "objects/objects.h"
#include "objects/stage_rules.h"

namespace {

// ---------------------------------------------------------------------------
// Start rows.

// A stage's row ranges name their first and last records and every one
// between; the records no range names stay all zero.
TEST(InitialRows, ARangeFillsItsRecordsFirstToLastAndNoOthers) {
  // clang-format off
  static constexpr RowRange kRanges[] = {
      // first  last  x    y    kind               dir
      {  0,      0,   831,  48, KIND_WALKER_LEFT,  DIR_NONE},
      {  2,      4,    96, 624, KIND_CLIMBER,      DIR_RIGHT},
      { 99,     99,    10,  20, KIND_DROPPER,      DIR_LEFT},
  };
  // clang-format on
  static constexpr InitialRows kTable = ExpandRows(kRanges);
  const auto same = [](const StageObject& o, const RowRange& r) {
    return o.x == r.x && o.y == r.y && o.kind == r.kind && o.dir == r.dir && o.live == 0 &&
           o.vy == 0.0 && o.climb_up == 0 && o.climb_down == 0;
  };
  constexpr RowRange kZero{};
  for (int i = 0; i < OBJECT_TABLE_SIZE; ++i) {
    const RowRange& expected = i == 0             ? kRanges[0]
                               : i >= 2 && i <= 4 ? kRanges[1]
                               : i == 99          ? kRanges[2]
                                                  : kZero;
    EXPECT_TRUE(same(kTable.rows[i], expected)) << "record " << i;
  }
}

// Every stage's start records are dormant, of a kind that has a picture and
// facing a direction the rules know.
TEST(InitialRows, EveryStageStartsDormantWithKnownKindsAndDirections) {
  for (int stage = 0; stage < STAGE_COUNT; ++stage) {
    for (int i = 0; i < OBJECT_TABLE_SIZE; ++i) {
      const StageObject& o = object_table_initial[stage][i];
      SCOPED_TRACE(::testing::Message() << "stage index " << stage << " record " << i);
      EXPECT_EQ(o.live, 0);
      EXPECT_EQ(o.vy, 0.0);
      EXPECT_EQ(o.climb_up, 0);
      EXPECT_EQ(o.climb_down, 0);
      EXPECT_TRUE(o.kind >= 0 && o.kind < OBJECT_KIND_COUNT) << o.kind;
      EXPECT_TRUE(o.dir == DIR_NONE || o.dir == DIR_RIGHT || o.dir == DIR_LEFT) << o.dir;
    }
  }
}

// ---------------------------------------------------------------------------
// Stage 1.

TEST(Stage1, TheWalkerIsSwitchedOffAtTheLeftEdgeOnFrame831AndStaysThere) {
  StartStageObjects(0);
  RunThroughFrame(830);
  EXPECT_EQ(Record(0).live, 1);
  RunThroughFrame(831);
  EXPECT_EQ(Record(0).live, 0);
  EXPECT_EQ(Record(0).x, 0);
  EXPECT_EQ(Record(0).y, 128);
  RunThroughFrame(1000);
  EXPECT_EQ(Record(0).live, 0);
  EXPECT_EQ(Record(0).x, 0);
  EXPECT_EQ(Record(0).y, 128);
}

TEST(Stage1, TheFirstClimberRisesUpTheEntryLadderAndRollsRight) {
  StartStageObjects(0, kClockBitZero);
  RunThroughFrame(1);
  EXPECT_EQ(Record(1).y, 623);
  RunThroughFrame(112);
  EXPECT_EQ(Record(1).y, 512);
  EXPECT_EQ(Record(1).climb_up, 1);
  RunThroughFrame(113);
  EXPECT_EQ(Record(1).x, 96);
  EXPECT_EQ(Record(1).y, 496);
  EXPECT_EQ(Record(1).climb_up, 0);
  RunThroughFrame(114);
  EXPECT_EQ(Record(1).x, 97);
  EXPECT_EQ(Record(1).y, 496);
  EXPECT_EQ(Record(1).dir, DIR_RIGHT);
}

// On the right-going floor at y 496 ladders rise at x 448 and x 704.
TEST(Stage1, AClimberTakesALadderByChanceAndAlwaysAtTheFarEnd) {
  PlaceClimber(0, 440, 496, DIR_RIGHT, kClockBitZero);
  RunFrames(9);
  EXPECT_EQ(Record(0).x, 449) << "rolled past the ladder without a pause";
  EXPECT_EQ(Record(0).y, 496);
  RunFrames(256);
  EXPECT_EQ(Record(0).x, 704);
  EXPECT_EQ(Record(0).y, 495);
  EXPECT_EQ(Record(0).climb_up, 1);

  PlaceClimber(0, 440, 496, DIR_RIGHT, kClockBitOne);
  RunFrames(9);
  EXPECT_EQ(Record(0).x, 448);
  EXPECT_EQ(Record(0).y, 495);
  EXPECT_EQ(Record(0).climb_up, 1);
}

// On the left-going floor at y 256 ladders rise at x 384 and x 112.
TEST(Stage1, OnALeftGoingFloorAClimberAlwaysClimbsAtTheNearEnd) {
  PlaceClimber(0, 400, 256, DIR_LEFT, kClockBitZero);
  RunFrames(17);
  EXPECT_EQ(Record(0).x, 383) << "passed the ladder at 384 on a draw of 0";
  EXPECT_EQ(Record(0).y, 256);
  RunFrames(272);
  EXPECT_EQ(Record(0).x, 112);
  EXPECT_EQ(Record(0).y, 255);
  EXPECT_EQ(Record(0).climb_up, 1);
}

TEST(Stage1, AClimberRollsOffTheTopFloorOntoTheLedgeAndLeaves) {
  PlaceClimber(0, 40, 96, DIR_LEFT);
  RunFrames(39);
  EXPECT_EQ(Record(0).live, 1);
  EXPECT_EQ(Record(0).x, 1);
  EXPECT_EQ(Record(0).y, 128);
  EXPECT_EQ(Record(0).dir, DIR_LEFT);
  RunFrames(1);
  EXPECT_EQ(Record(0).live, 0);
  EXPECT_EQ(Record(0).x, 0);
}

// ---------------------------------------------------------------------------
// Stage 2.

TEST(Stage2, WalkersLeaveAtTheEdgesAfterOneCrossing) {
  StartStageObjects(1);
  RunThroughFrame(830);
  EXPECT_EQ(Record(0).live, 1);
  RunThroughFrame(831);
  EXPECT_EQ(Record(0).live, 0);
  EXPECT_EQ(Record(0).x, 0);
  EXPECT_EQ(Record(0).y, 128);
  RunThroughFrame(948);
  EXPECT_EQ(Record(1).live, 1);
  RunThroughFrame(949);
  EXPECT_EQ(Record(1).live, 0);
  EXPECT_EQ(Record(1).x, 850);
}

TEST(Stage2, ClimbersAndSparesReverseOnePixelInsideTheFloorEnds) {
  struct Case {
    int kind, x, dir;
    int x_after, dir_after;  // after one frame
  };
  // clang-format off
  const Case cases[] = {
      // kind               x    dir        x after  dir after
      {KIND_CLIMBER,        66, DIR_LEFT,   65,      DIR_RIGHT},
      {KIND_CLIMBER,       750, DIR_RIGHT, 751,      DIR_LEFT},
      {KIND_CLIMBER,        65, DIR_NONE,   65,      DIR_NONE},
      {KIND_SPARE,          65, DIR_LEFT,   65,      DIR_RIGHT},
      {KIND_WALKER_LEFT,    66, DIR_NONE,   65,      DIR_NONE},
  };
  // clang-format on
  for (const Case& c : cases) {
    PlaceClimber(1, c.x, 336, c.dir);
    Record(0).kind = c.kind;
    RunFrames(1);
    EXPECT_EQ(Record(0).x, c.x_after) << "kind " << c.kind << " from x " << c.x;
    EXPECT_EQ(Record(0).dir, c.dir_after) << "kind " << c.kind << " from x " << c.x;
  }
}

// ---------------------------------------------------------------------------
// Turn points: with every draw 0 a climber shuttles along its floor piece
// between the two ends its turn points (or stage 2's reversal) set.

struct ShuttleCase {
  int stage;
  int x, y, dir;  // start
  int min_x, max_x;
};

std::ostream& operator<<(std::ostream& out, const ShuttleCase& c) {
  return out << "stage index " << c.stage << " y " << c.y << " from x " << c.x;
}

class TurnPoints : public ::testing::TestWithParam<ShuttleCase> {};

TEST_P(TurnPoints, KeepAClimberOnItsFloorPiece) {
  const ShuttleCase& c = GetParam();
  PlaceClimber(c.stage, c.x, c.y, c.dir, kClockBitZero);
  int min_x = c.x;
  int max_x = c.x;
  for (int frame = 0; frame < 1500; ++frame) {
    RunFrames(1);
    ASSERT_EQ(Record(0).y, c.y) << "frame " << frame;
    min_x = std::min(min_x, Record(0).x);
    max_x = std::max(max_x, Record(0).x);
  }
  EXPECT_EQ(min_x, c.min_x);
  EXPECT_EQ(max_x, c.max_x);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Stages, TurnPoints, ::testing::Values(
    // stage x    y    dir        min  max
    // Stage 2: the middle block's faces, the gaps in rows 12 and 32, the reversal.
    ShuttleCase{1, 300, 336, DIR_RIGHT,  65, 368},
    ShuttleCase{1, 500, 336, DIR_RIGHT, 464, 751},
    ShuttleCase{1, 200, 176, DIR_RIGHT,  65, 336},
    ShuttleCase{1, 600, 176, DIR_LEFT,  496, 751},
    ShuttleCase{1, 100, 496, DIR_RIGHT,  65, 256},
    ShuttleCase{1, 700, 496, DIR_LEFT,  576, 751},
    // Stage 3: entries 1 and 2 at any height; 22 and 13 on the row-22 piece.
    ShuttleCase{2, 100,  96, DIR_LEFT,   32, 128},
    ShuttleCase{2, 480, 336, DIR_LEFT,  448, 560},
    ShuttleCase{2, 500,  64, DIR_RIGHT, 400, 784},
    // Stage 4: the stretches of records 5, 1 and 4, and the short one at y 384.
    ShuttleCase{3,  64, 224, DIR_LEFT,   32, 144},
    ShuttleCase{3, 368,  96, DIR_RIGHT, 320, 416},
    ShuttleCase{3, 752, 416, DIR_LEFT,  688, 784},
    ShuttleCase{3,  40, 384, DIR_LEFT,   32,  48}));
// clang-format on

// ---------------------------------------------------------------------------
// Stage 3.

TEST(Stage3, DroppersFallSixPixelsAFrameThroughEverythingAndLeaveBelow) {
  StartStageObjects(2);
  for (int frame = 1; frame <= 104; ++frame) {
    RunThroughFrame(frame);
    ASSERT_EQ(Record(3).live, 1) << "frame " << frame;
    ASSERT_EQ(Record(3).x, 320) << "frame " << frame;
    ASSERT_EQ(Record(3).y, 32 + 6 * frame) << "frame " << frame;
  }
  // Frame 105 finds it at 656 (last drawn there), switches it off and still
  // finishes the frame's vertical move.
  RunThroughFrame(105);
  EXPECT_EQ(Record(3).live, 0);
  EXPECT_EQ(Record(3).y, 662);
  RunThroughFrame(200);
  EXPECT_EQ(Record(3).y, 662) << "not moved once off";
}

TEST(Stage3, TheSecondDropperStartsAtFrame80) {
  StartStageObjects(2);
  RunThroughFrame(79);
  EXPECT_EQ(Record(6).live, 0);
  EXPECT_EQ(Record(6).y, 32);
  RunThroughFrame(80);
  EXPECT_EQ(Record(6).live, 1);
  EXPECT_EQ(Record(6).y, 38);
}

// Down the ladder at x 400 from the row-16 piece onto the two-cell row-22
// piece: the end of the descent turns it left, entry 12 right again, and
// entries 12 and 23 keep it between x 400 and 416.
TEST(Stage3, ADescentOntoTheTwoCellPieceShuttlesOnIt) {
  PlaceClimber(2, 400, 240, DIR_LEFT, kClockBitOne);
  RunFrames(1);
  EXPECT_EQ(Record(0).climb_down, 1);
  EXPECT_EQ(Record(0).y, 242);
  SetClock(kClockBitZero);
  RunFrames(94);
  EXPECT_EQ(Record(0).x, 401);
  EXPECT_EQ(Record(0).y, 336);
  EXPECT_EQ(Record(0).dir, DIR_RIGHT);
  for (int frame = 0; frame < 100; ++frame) {
    RunFrames(1);
    ASSERT_GE(Record(0).x, 400);
    ASSERT_LE(Record(0).x, 416);
    ASSERT_EQ(Record(0).y, 336);
  }
}

}  // namespace
