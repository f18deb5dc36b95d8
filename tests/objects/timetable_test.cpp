// Each stage's timetable: which records are live after which play frame, and
// the count of records looked at.
#include <gtest/gtest.h>

#include <ostream>

#include "core/game_state.h"
#include "flow/flow.h"
#include "object_stage.h"

namespace {

constexpr int kDormant = 0;
constexpr int kLive = 1;

struct TimetableCase {
  int stage;  // stage index
  int frame;  // the last play frame run
  int count;  // active_object_count after it
  int record;
  int live;  // that record's live flag after it
};

std::ostream& operator<<(std::ostream& out, const TimetableCase& c) {
  return out << "stage index " << c.stage << ", frame " << c.frame << ", record " << c.record;
}

class Timetable : public ::testing::TestWithParam<TimetableCase> {};

TEST_P(Timetable, LiveRecordsAndCount) {
  const TimetableCase& c = GetParam();
  StartStageObjects(c.stage);
  RunThroughFrame(c.frame);
  EXPECT_EQ(game.active_object_count, c.count);
  EXPECT_EQ(Record(c.record).live, c.live);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Stages, Timetable, ::testing::Values(
    // stage frame  count record live
    // Stage 1: walker and first climber at 1; then record m at 300 x m.
    TimetableCase{0,      1,   2,  0, kLive},
    TimetableCase{0,      1,   2,  1, kLive},
    TimetableCase{0,    299,   2,  2, kDormant},
    TimetableCase{0,    300,   3,  2, kDormant},  // marks record 1 again
    TimetableCase{0,    599,   3,  2, kDormant},
    TimetableCase{0,    600,   4,  2, kLive},
    TimetableCase{0,    600,   4,  3, kDormant},  // counted, waiting at its start
    TimetableCase{0,   8700,  31, 29, kLive},     // the last climber
    TimetableCase{0,   9000,  32, 30, kDormant},  // an all-zero row, off in its first frame
    TimetableCase{0,  29400, 100, 98, kDormant},
    TimetableCase{0,  29700, 100, 99, kDormant},
    // Stage 2: record 0 at 1, record 1 at 100, then one every 200 up to 3,000.
    TimetableCase{1,      1,   1,  0, kLive},
    TimetableCase{1,     99,   1,  1, kDormant},
    TimetableCase{1,    100,   2,  1, kLive},
    TimetableCase{1,    199,   2,  2, kDormant},
    TimetableCase{1,    200,   3,  2, kLive},
    TimetableCase{1,    600,   5,  4, kLive},     // the first climber
    TimetableCase{1,   2800,  16, 15, kLive},
    TimetableCase{1,   3000,  17, 16, kDormant},  // an all-zero row, off in its first frame
    TimetableCase{1,   3200,  17, 17, kDormant},
    // Stage 3: records 0 to 5 at 1, then the next dropper every 80 frames.
    TimetableCase{2,      1,   6,  5, kLive},
    TimetableCase{2,     79,   6,  6, kDormant},
    TimetableCase{2,     80,   7,  6, kLive},
    TimetableCase{2,    104,   7,  3, kLive},
    TimetableCase{2,    105,   7,  3, kDormant},  // the first dropper, off below the screen
    TimetableCase{2,   7520, 100, 99, kLive},
    TimetableCase{2,   7624, 100, 99, kDormant},  // 104 frames later, off
    // Stage 4: all six at 1, nothing after.
    TimetableCase{3,      1,   6,  0, kLive},
    TimetableCase{3,      1,   6,  5, kLive},
    TimetableCase{3,  20000,   6,  5, kLive},
    TimetableCase{3,  20000,   6,  6, kDormant}));
// clang-format on

TEST(Timetable, AnAllZeroRowIsSwitchedOffInTheFrameItGoesLive) {
  struct Case {
    int stage, frame, record;
  };
  for (const Case c : {Case{0, 9000, 30}, Case{1, 3000, 16}}) {
    StartStageObjects(c.stage);
    RunThroughFrame(c.frame - 1);
    EXPECT_EQ(Record(c.record).live, 0);
    EXPECT_EQ(Record(c.record).x, 0);
    RunThroughFrame(c.frame);
    EXPECT_EQ(Record(c.record).live, 0) << "stage index " << c.stage;
    EXPECT_EQ(Record(c.record).x, -1) << "stage index " << c.stage;
  }
}

TEST(Timetable, TheLastRecordIsMarkedOnceAndStaysOff) {
  // Stage 1 marks record 99 at frame 29,700; later steps must not bring it back.
  StartStageObjects(0);
  RunThroughFrame(29699);
  EXPECT_EQ(Record(99).x, 0);
  RunThroughFrame(29700);
  EXPECT_EQ(Record(99).x, -1);  // marked, stepped once and switched off
  const int y = Record(99).y;
  RunThroughFrame(31000);
  EXPECT_EQ(Record(99).live, 0);
  EXPECT_EQ(Record(99).x, -1);
  EXPECT_EQ(Record(99).y, y);
  EXPECT_EQ(game.active_object_count, OBJECT_TABLE_SIZE);
}

TEST(Timetable, TheCountNeverPassesTheTable) {
  struct Case {
    int stage, frames;
  };
  for (const Case c : {Case{0, 30000}, Case{2, 8000}}) {
    StartStageObjects(c.stage);
    for (int frame = 0; frame <= c.frames; ++frame) {
      RunThroughFrame(frame);
      ASSERT_LE(game.active_object_count, OBJECT_TABLE_SIZE) << "frame " << frame;
    }
    EXPECT_EQ(game.active_object_count, OBJECT_TABLE_SIZE);
  }
}

}  // namespace
