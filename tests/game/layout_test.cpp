// The stage grids and the tile lookup.
#include <gtest/gtest.h>

#include <vector>

#include "core/game_state.h"
#include "harness.h"
#include "world/stage_map.h"

namespace {

TEST(StageMap, TileAtTruncatesAndReadsEmptyOutsideTheGrid) {
  Harness harness;
  game.stage_index = 0;
  struct Case {
    int px, py;
    int code;
  };
  const Case cases[] = {
      {32, 112, TILE_WALL},            // stage 1, row 7, column 2
      {6 * 16, 39 * 16, TILE_LADDER},  // the bottom row's ladder cell
      {47 * 16, 4 * 16, TILE_OBJECT_FLOOR},
      {-15, 7 * 16, TILE_EMPTY},       // column 0 by truncation: empty in row 7
      {40, -9, TILE_EMPTY},            // row 0
      {0, 40 * 16, TILE_EMPTY},        // below the grid
      {53 * 16, 39 * 16, TILE_EMPTY},  // right of the grid
      {52 * 16, 39 * 16, TILE_WALL},   // column 52 exists
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TileAt(c.px, c.py), c.code) << c.px << "," << c.py;
  }
  game.stage_index = 2;  // stage 3 has a ledge cell in row 0
  EXPECT_EQ(TileAt(18 * 16, -9), TILE_OBJECT_FLOOR);
  EXPECT_EQ(TileAt(18 * 16, -16), TILE_EMPTY);  // row -1: outside
}

// The items found in the layouts: the nine parasols and drinks of the game.
TEST(StageMap, EachStagesItemsAreFoundInItsLayout) {
  struct Item {
    int stage, row, column, code;
  };
  const Item expected[] = {
      {0, 16, 45, TILE_PARASOL}, {0, 26, 3, TILE_PARASOL},  {1, 16, 46, TILE_PARASOL},
      {1, 26, 30, TILE_DRINK},   {1, 31, 46, TILE_PARASOL}, {2, 31, 48, TILE_PARASOL},
      {2, 32, 4, TILE_DRINK},    {3, 32, 33, TILE_DRINK},   {3, 35, 49, TILE_PARASOL},
  };
  std::vector<std::vector<int>> found;
  for (int s = 0; s < STAGE_COUNT; ++s) {
    const StageRecord& record = StageRecordOf(s);
    for (int i = 0; i < record.item_count; ++i) {
      const ItemCell& item = record.items[i];
      found.push_back({s, item.row, item.column, item.code});
    }
  }
  std::vector<std::vector<int>> wanted;
  for (const Item& item : expected)
    wanted.push_back({item.stage, item.row, item.column, item.code});
  EXPECT_EQ(found, wanted);
}

TEST(StageMap, ProgramStartHoldsTheLayoutsAndTheItems) {
  Harness harness;
  for (int s = 0; s < STAGE_COUNT; ++s) {
    const StageRecord& record = StageRecordOf(s);
    for (int i = 0; i < record.item_count; ++i) {
      const ItemCell& item = record.items[i];
      EXPECT_EQ(game.stage_map[s][item.row][item.column], item.code);
    }
  }
  EXPECT_EQ(game.stage_map[1][22][26], TILE_LADDER_TOP);  // under stage 2's middle block
  EXPECT_EQ(game.stage_map[3][36][3], TILE_WALL);         // a wall over stage 4's bottom ladder
  for (int s = 1; s < STAGE_COUNT; ++s) {
    for (int c = 0; c < MAP_COLUMNS; ++c) EXPECT_EQ(game.stage_map[s][39][c], TILE_WALL);
  }
}

TEST(StageMap, StageFourIntroRestoresItsGrid) {
  Harness harness;
  harness.StartPlay(3);
  game.stage_map[3][29][33] = TILE_SHIFT_FLOOR_3;
  game.stage_map[0][16][45] = TILE_EMPTY;
  game.player_dead = 1;
  harness.Frame();
  harness.Frames(301);
  harness.Frame();  // the intro again
  EXPECT_EQ(game.stage_map[3][29][33], TILE_EMPTY);
  EXPECT_EQ(game.stage_map[0][16][45], TILE_PARASOL);  // every stage's items come back
}

}  // namespace
