// The stage grids: each stage's record (its layout as a text picture, where
// the figure starts, the bonus, the goal), the tile lookup and the sets of
// tile codes the figure and the objects go by. One unit per stage
// (stage1.cpp to stage4.cpp).
#pragma once

#include <cstdint>

#include "core/grid.h"

// The hut: where its picture stands, and the figure's positions that reach it.
struct Goal {
  int32_t draw_x, draw_y;
  int32_t reach_x1, reach_x2;  // the figure's x, either
  int32_t reach_y1, reach_y2;  // inclusive range of the figure's y
};

// An item's cell in a stage's layout.
struct ItemCell {
  int32_t row, column;
  int32_t code;  // TILE_PARASOL or TILE_DRINK
};
inline constexpr int MAX_STAGE_ITEMS = 4;

struct StageRecord {
  LayoutGrid layout;
  int32_t start_x, start_y;  // where the figure starts each attempt
  int32_t bonus_start;       // the time bonus at the start of each attempt
  Goal goal;
  int32_t clear_goal_x, clear_goal_y;  // where the open hut is drawn during the clear
  int32_t clear_floor_y;               // where the figure is stood during the clear
  // The parasols and drinks of the layout, found in it when the game is built.
  ItemCell items[MAX_STAGE_ITEMS];
  int32_t item_count;
};

extern const StageRecord stage1_record;
extern const StageRecord stage2_record;
extern const StageRecord stage3_record;
extern const StageRecord stage4_record;

// The record of stage index 0 to 3, and of the current stage.
const StageRecord& StageRecordOf(int stage_index);
const StageRecord& CurrentStage();

// The current stage's tile code at pixel (px, py); TILE_EMPTY outside the grid.
int TileAt(int px, int py);

// Tile code sets of the player and of the stage objects.
bool IsPlayerFloor(int code);      // 1, 3, 8..11
bool IsPlayerClimbable(int code);  // 2, 3
bool IsPlayerHolding(int code);    // 2, 3, 4
bool IsObjectFloor(int code);      // 1, 3, 5
bool IsObjectLadder(int code);     // 2, 3, 4

// Whether the figure stands where the current stage's hut is reached.
bool GoalReached();

// Resets of the grids (the entries of the state list): the layouts as listed,
// at program start; at the start of every attempt, stage 4's grid as listed
// (undoing its shifting floors) and every item of every stage back in place.
void CopyLayouts(StageMaps& maps);
void RestoreStageMap(StageMaps& maps);
