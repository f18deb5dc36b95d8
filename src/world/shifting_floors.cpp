// Stage 4's lift (column 40) and slider (row 29): every 100 play frames each
// moves one cell by rewriting a five-cell window of its lane, which covers the
// cells it leaves as well as those it takes. The cells written follow from
// stage_frame alone, so the floors start over whenever stage_frame does.
#include "world/shifting_floors.h"

#include <cstdint>

#include "core/game_state.h"

namespace {

constexpr int kShiftPeriod = 100;  // frames per one-cell move
constexpr int kWindowCells = 5;

// The lift: 15 moves down column 40 (code 8), then 15 moves up (code 9).
constexpr int kLiftMoves = 15;
constexpr int kLiftTopRow = 4;       // the down window starts here
constexpr int kLiftUpFirstRow = 19;  // the up window starts here and rises
constexpr int32_t kLiftDown[kWindowCells] = {TILE_EMPTY, TILE_SHIFT_FLOOR_1, TILE_EMPTY,
                                             TILE_SHIFT_FLOOR_1, TILE_EMPTY};
constexpr int32_t kLiftUp[kWindowCells] = {TILE_EMPTY, TILE_SHIFT_FLOOR_2, TILE_EMPTY,
                                           TILE_SHIFT_FLOOR_2, TILE_EMPTY};

// The slider: 12 moves left along row 29 (code 10), then 12 moves right (code 11).
constexpr int kSliderMoves = 12;
constexpr int kSliderLeftFirstColumn = 32;   // the left-going window starts here and moves left
constexpr int kSliderRightFirstColumn = 22;  // the right-going window starts here
constexpr int32_t kSliderLeft[kWindowCells] = {TILE_EMPTY, TILE_SHIFT_FLOOR_3, TILE_SHIFT_FLOOR_3,
                                               TILE_SHIFT_FLOOR_3, TILE_EMPTY};
constexpr int32_t kSliderRight[kWindowCells] = {TILE_EMPTY, TILE_SHIFT_FLOOR_4, TILE_SHIFT_FLOOR_4,
                                                TILE_SHIFT_FLOOR_4, TILE_EMPTY};

}  // namespace

void UpdateShiftingFloors() {
  const int frame = game.stage_frame;
  if (game.stage_index != SHIFTING_FLOORS_STAGE || frame < 0 || frame % kShiftPeriod != 0) return;
  int32_t(&map)[MAP_ROWS][MAP_COLUMNS] = game.stage_map[SHIFTING_FLOORS_STAGE];
  const int step = frame / kShiftPeriod;

  const int k = step % kLiftMoves;
  const bool lift_rising = frame / (kShiftPeriod * kLiftMoves) % 2 == 1;
  for (int i = 0; i < kWindowCells; ++i) {
    if (lift_rising) {
      map[kLiftUpFirstRow - k + i][LIFT_COLUMN] = kLiftUp[i];
    } else {
      map[kLiftTopRow + k + i][LIFT_COLUMN] = kLiftDown[i];
    }
  }

  const int m = step % kSliderMoves;
  const bool slider_going_right = frame / (kShiftPeriod * kSliderMoves) % 2 == 1;
  for (int i = 0; i < kWindowCells; ++i) {
    if (slider_going_right) {
      map[SLIDER_ROW][kSliderRightFirstColumn + m + i] = kSliderRight[i];
    } else {
      map[SLIDER_ROW][kSliderLeftFirstColumn - m + i] = kSliderLeft[i];
    }
  }
}
