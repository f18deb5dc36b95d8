// The stage grids' shape and the meaning of every tile code: four
// single-screen stages of 16 x 16 pixel cells.
#pragma once

#include <cstdint>

inline constexpr int MAP_ROWS = 40;
inline constexpr int MAP_COLUMNS = 53;
// Room for a fifth grid, which stays empty: after stage 4 is cleared the
// stage index is 4 until the run returns to the title, but no scene then
// reads a grid.
inline constexpr int MAP_STAGES = 5;
inline constexpr int STAGE_COUNT = 4;
inline constexpr int TILE_SIZE = 16;
inline constexpr int DRAWN_ROWS = 39;     // rows 0..38 fill the screen
inline constexpr int DRAWN_COLUMNS = 52;  // columns 0..51

enum TileCode : int32_t {
  TILE_EMPTY = 0,
  TILE_WALL = 1,
  TILE_LADDER = 2,
  TILE_LADDER_TOP = 3,
  TILE_BROKEN_LADDER = 4,
  TILE_OBJECT_FLOOR = 5,
  TILE_PARASOL = 6,
  TILE_DRINK = 7,
  TILE_SHIFT_FLOOR_1 = 8,   // the lift going down
  TILE_SHIFT_FLOOR_2 = 9,   // the lift going up
  TILE_SHIFT_FLOOR_3 = 10,  // the slider going left
  TILE_SHIFT_FLOOR_4 = 11,  // the slider going right
};

// The points of an item: a parasol is worth one ITEM_POINTS, a drink two.
inline constexpr int ITEM_POINTS = 400;
constexpr int ItemValue(int code) {
  return code == TILE_DRINK ? 2 : 1;
}

// One stage's cells, [row][column].
struct LayoutGrid {
  int32_t cells[MAP_ROWS][MAP_COLUMNS];
};

// The live grids of all stages, [stage][row][column].
using StageMaps = int32_t[MAP_STAGES][MAP_ROWS][MAP_COLUMNS];
