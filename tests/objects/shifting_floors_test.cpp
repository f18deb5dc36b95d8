// Stage 4's lift (column 40) and slider (row 29), run frame by frame from the
// first play frame as play runs them.
#include "world/shifting_floors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "core/game_state.h"
#include "flow/flow.h"
#include "world/stage_map.h"

namespace {

constexpr int kStage4 = 3;
constexpr int kLiftFirstRow = 4, kLiftLastRow = 23;
constexpr int kSliderFirstColumn = 21, kSliderLastColumn = 37;

// Includes last_frame, so 0 still makes one update. Nothing here advances stage_frame by itself;
// the loop sets it before each call.
void RunFloorsThrough(int stage, int last_frame) {
  for (int frame = 0; frame <= last_frame; ++frame) {
    game.stage_index = stage;
    game.stage_frame = frame;
    UpdateShiftingFloors();
  }
}

// Marks the cells a platform may occupy. The map check skips them because their contents depend on
// the frame.
bool InLanes(int row, int column) {
  const bool in_lift = column == LIFT_COLUMN && row >= kLiftFirstRow && row <= kLiftLastRow;
  const bool in_slider =
      row == SLIDER_ROW && column >= kSliderFirstColumn && column <= kSliderLastColumn;
  return in_lift || in_slider;
}

// The state expected once the update of `frame` has run. At frame 1100 the lift fills rows 16 and
// 18, with row 17 empty between them, and the slider fills columns 22 to 24.
struct FloorsCase {
  int frame;
  int lift_row;  // the upper of its two cells; the other is two rows lower
  int lift_code;
  int slider_column;  // the leftmost of its three cells
  int slider_code;
};

// GoogleTest prints the parameter through this operator, so a failing case is named by its frame.
std::ostream& operator<<(std::ostream& out, const FloorsCase& c) {
  return out << "frame " << c.frame;
}

class ShiftingFloors : public ::testing::TestWithParam<FloorsCase> {};

// Platforms move one cell every 100 frames. The lift goes from row 5 to 20 and back in 30 steps,
// 3000 frames; the slider runs between columns 22 and 34 in 24 steps, 2400 frames. Both are back
// at their start together at frame 12000, the least common multiple, which is why the last case
// repeats the first.
TEST_P(ShiftingFloors, EachLaneHoldsExactlyItsPlatform) {
  const FloorsCase& c = GetParam();
  ResetGame();
  RunFloorsThrough(kStage4, c.frame);
  const auto& map = game.stage_map[kStage4];
  // Walks the whole lane, not just the platform's cells, so a cell left behind by an earlier step
  // is caught.
  for (int row = kLiftFirstRow; row <= kLiftLastRow; ++row) {
    const bool platform = row == c.lift_row || row == c.lift_row + 2;
    EXPECT_EQ(map[row][LIFT_COLUMN], platform ? c.lift_code : TILE_EMPTY) << "row " << row;
  }
  for (int column = kSliderFirstColumn; column <= kSliderLastColumn; ++column) {
    const bool platform = column >= c.slider_column && column <= c.slider_column + 2;
    EXPECT_EQ(map[SLIDER_ROW][column], platform ? c.slider_code : TILE_EMPTY)
        << "column " << column;
  }
  for (int row = 0; row < MAP_ROWS; ++row) {
    for (int column = 0; column < MAP_COLUMNS; ++column) {
      if (InLanes(row, column)) continue;
      // Outside the lanes the map must still equal the stage's layout. ASSERT stops at the first
      // difference instead of reporting one for each cell.
      ASSERT_EQ(map[row][column], StageRecordOf(SHIFTING_FLOORS_STAGE).layout.cells[row][column])
          << "row " << row << " column " << column;
    }
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Stage4, ShiftingFloors, ::testing::Values(
    // frame  lift row  lift code           slider column  slider code
    FloorsCase{    0,  5, TILE_SHIFT_FLOOR_1, 33, TILE_SHIFT_FLOOR_3},
    FloorsCase{   99,  5, TILE_SHIFT_FLOOR_1, 33, TILE_SHIFT_FLOOR_3},
    FloorsCase{  100,  6, TILE_SHIFT_FLOOR_1, 32, TILE_SHIFT_FLOOR_3},
    FloorsCase{ 1100, 16, TILE_SHIFT_FLOOR_1, 22, TILE_SHIFT_FLOOR_3},
    FloorsCase{ 1200, 17, TILE_SHIFT_FLOOR_1, 23, TILE_SHIFT_FLOOR_4},
    FloorsCase{ 1400, 19, TILE_SHIFT_FLOOR_1, 25, TILE_SHIFT_FLOOR_4},
    FloorsCase{ 1500, 20, TILE_SHIFT_FLOOR_2, 26, TILE_SHIFT_FLOOR_4},
    FloorsCase{ 2300, 12, TILE_SHIFT_FLOOR_2, 34, TILE_SHIFT_FLOOR_4},
    FloorsCase{ 2400, 11, TILE_SHIFT_FLOOR_2, 33, TILE_SHIFT_FLOOR_3},
    FloorsCase{ 2900,  6, TILE_SHIFT_FLOOR_2, 28, TILE_SHIFT_FLOOR_3},
    FloorsCase{ 3000,  5, TILE_SHIFT_FLOOR_1, 27, TILE_SHIFT_FLOOR_3},
    FloorsCase{11999,  6, TILE_SHIFT_FLOOR_2, 34, TILE_SHIFT_FLOOR_4},
    FloorsCase{12000,  5, TILE_SHIFT_FLOOR_1, 33, TILE_SHIFT_FLOOR_3}));
// clang-format on

TEST(ShiftingFloors, OtherStagesAreNeverTouched) {
  ResetGame();
  // Stops before the last stage, the one whose floors move. 3000 frames would take in a full cycle
  // of either platform.
  for (int stage = 0; stage < STAGE_COUNT - 1; ++stage) RunFloorsThrough(stage, 3000);
  // Compares all the maps, the last stage's too, so an update that wrote there while another stage
  // was current would also fail.
  for (int stage = 0; stage < STAGE_COUNT; ++stage) {
    EXPECT_EQ(std::memcmp(game.stage_map[stage], StageRecordOf(stage).layout.cells,
                          sizeof(game.stage_map[stage])),
              0)
        << "stage index " << stage;
  }
}

}  // namespace
