// The stage grids: four single-screen stages of 16 x 16 pixel cells, the
// meaning of every tile code, and the per-stage start values.
#pragma once

#include <cstdint>

inline constexpr int MAP_ROWS = 40;
inline constexpr int MAP_COLUMNS = 53;
inline constexpr int MAP_STAGES = 5;  // the fifth grid stays empty; no stage selects it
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

// One stage's cells, [row][column].
struct LayoutGrid {
  int32_t cells[MAP_ROWS][MAP_COLUMNS];
};

// The layouts as listed, one unit per stage (stage index 0 to 3).
extern const LayoutGrid stage1_layout;
extern const LayoutGrid stage2_layout;
extern const LayoutGrid stage3_layout;
extern const LayoutGrid stage4_layout;
const LayoutGrid& StageLayout(int stage_index);

// Stage 4's pristine grid, copied over the live one at every stage start to
// undo the shifting floors.
inline const LayoutGrid& stage4_map_initial = stage4_layout;

// The current stage's tile code at pixel (px, py); TILE_EMPTY outside the grid.
int TileAt(int px, int py);

// Tile code sets of the player and of the stage objects.
bool IsPlayerFloor(int code);      // 1, 3, 8..11
bool IsPlayerClimbable(int code);  // 2, 3
bool IsPlayerHolding(int code);    // 2, 3, 4
bool IsObjectFloor(int code);      // 1, 3, 5
bool IsObjectLadder(int code);     // 2, 3, 4

struct ItemCell {
  int stage_index;
  int row;
  int column;
  int code;
};
inline constexpr int ITEM_CELL_COUNT = 9;
extern const ItemCell item_cells[ITEM_CELL_COUNT];

extern const int32_t bonus_start[MAP_STAGES];

struct StartPosition {
  int x;
  int y;
};
extern const StartPosition player_start[STAGE_COUNT];

// Copies the four layouts into the live grids and empties the fifth.
void ResetStageMaps();
