/*
 * Answers questions about the stage grids and resets them. The records hold the constant layouts,
 * while game.stage_map holds the working copy that TileAt reads. CopyLayouts has to fill that copy
 * before RestoreStageMap can patch it, since the latter rewrites only some cells.
 */
#include "world/stage_map.h"

#include <cstring>

#include "core/game_state.h"
#include "world/shifting_floors.h"

const StageRecord& StageRecordOf(int stage_index) {
  // Indexed without a check, so callers must pass 0 to 3.
  static const StageRecord* const records[STAGE_COUNT] = {&stage1_record, &stage2_record,
                                                          &stage3_record, &stage4_record};
  return *records[stage_index];
}

const StageRecord& CurrentStage() {
  return StageRecordOf(game.stage_index);
}

int TileAt(int px, int py) {
  // Truncating division: any pixel from -15 to 15 lies in row or column 0.
  const int row = py / TILE_SIZE;
  // With 16-pixel tiles, pixel (40, 470) is column 2, row 29; -16 gives -1 and so reads as empty.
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

bool GoalReached() {
  const Goal& goal = CurrentStage().goal;
  // x must match exactly; a figure that steps past both values does not reach the hut.
  const bool x_reached = game.player_x == goal.reach_x1 || game.player_x == goal.reach_x2;
  return x_reached && game.player_y >= goal.reach_y1 && game.player_y <= goal.reach_y2;
}

void CopyLayouts(StageMaps& maps) {
  for (int s = 0; s < STAGE_COUNT; ++s) {
    std::memcpy(maps[s], StageRecordOf(s).layout.cells, sizeof(maps[s]));
  }
  std::memset(maps[STAGE_COUNT], 0, sizeof(maps[STAGE_COUNT]));
}

void RestoreStageMap(StageMaps& maps) {
  // Depends on game.stage_index already naming the stage about to be played.
  if (game.stage_index == SHIFTING_FLOORS_STAGE) {
    std::memcpy(maps[SHIFTING_FLOORS_STAGE], StageRecordOf(SHIFTING_FLOORS_STAGE).layout.cells,
                sizeof(maps[SHIFTING_FLOORS_STAGE]));
  }
  // Covers every stage, not just the current one, and leaves cells that held no item untouched.
  for (int s = 0; s < STAGE_COUNT; ++s) {
    const StageRecord& record = StageRecordOf(s);
    for (int i = 0; i < record.item_count; ++i) {
      const ItemCell& item = record.items[i];
      maps[s][item.row][item.column] = item.code;
    }
  }
}
