#include "world/stage_map.h"

#include <cstring>

#include "shell/game_state.h"

const LayoutGrid& StageLayout(int stage_index) {
  static const LayoutGrid* const layouts[STAGE_COUNT] = {&stage1_layout, &stage2_layout,
                                                         &stage3_layout, &stage4_layout};
  return *layouts[stage_index];
}

int TileAt(int px, int py) {
  // Truncating division: any pixel from -15 to 15 lies in row or column 0.
  const int row = py / TILE_SIZE;
  const int column = px / TILE_SIZE;
  if (row < 0 || row >= MAP_ROWS || column < 0 || column >= MAP_COLUMNS) return TILE_EMPTY;
  if (game.stage_index < 0 || game.stage_index >= MAP_STAGES) return TILE_EMPTY;
  return game.stage_map[game.stage_index][row][column];
}

bool IsPlayerFloor(int code) {
  return code == TILE_WALL || code == TILE_LADDER_TOP ||
         (code >= TILE_SHIFT_FLOOR_1 && code <= TILE_SHIFT_FLOOR_4);
}
bool IsPlayerClimbable(int code) {
  return code == TILE_LADDER || code == TILE_LADDER_TOP;
}
bool IsPlayerHolding(int code) {
  return IsPlayerClimbable(code) || code == TILE_BROKEN_LADDER;
}
bool IsObjectFloor(int code) {
  return code == TILE_WALL || code == TILE_LADDER_TOP || code == TILE_OBJECT_FLOOR;
}
bool IsObjectLadder(int code) {
  return code == TILE_LADDER || code == TILE_LADDER_TOP || code == TILE_BROKEN_LADDER;
}

// clang-format off
const ItemCell item_cells[ITEM_CELL_COUNT] = {
    // stage  row  column  code
    {0,       16,  45,     TILE_PARASOL},
    {0,       26,   3,     TILE_PARASOL},
    {1,       16,  46,     TILE_PARASOL},
    {1,       26,  30,     TILE_DRINK},
    {1,       31,  46,     TILE_PARASOL},
    {2,       31,  48,     TILE_PARASOL},
    {2,       32,   4,     TILE_DRINK},
    {3,       32,  33,     TILE_DRINK},
    {3,       35,  49,     TILE_PARASOL},
};

const int32_t bonus_start[MAP_STAGES] = {5500, 5200, 6000, 6500, 7000};

const StartPosition player_start[STAGE_COUNT] = {
    // x   y
    {32,  80},
    {64,  80},
    {64,  80},
    {32,  80},
};
// clang-format on

void ResetStageMaps() {
  for (int s = 0; s < STAGE_COUNT; ++s) {
    std::memcpy(game.stage_map[s], StageLayout(s).cells, sizeof(game.stage_map[s]));
  }
  std::memset(game.stage_map[STAGE_COUNT], 0, sizeof(game.stage_map[STAGE_COUNT]));
}
