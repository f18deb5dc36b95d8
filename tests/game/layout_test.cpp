// The stage grids and the tile lookup, read against the stages' own layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/game_state.h"
#include "harness.h"
#include "world/shifting_floors.h"
#include "world/stage_map.h"

namespace {

// Whether every live grid holds its stage's layout, and the fifth none.
bool GridsAsLaidOut() {
  for (int s = 0; s < STAGE_COUNT; ++s) {
    const LayoutGrid& layout = StageRecordOf(s).layout;
    if (std::memcmp(game.stage_map[s], layout.cells, sizeof layout.cells) != 0) return false;
  }
  for (const auto& row : game.stage_map[STAGE_COUNT]) {
    for (const int32_t code : row) {
      if (code != TILE_EMPTY) return false;
    }
  }
  return true;
}

TEST(StageMap, TileAtTruncatesAndReadsEmptyOutsideTheGrid) {
  Harness harness;
  constexpr int kOutside = -1;
  struct Case {
    int stage, px, py;
    int row, column;  // the cell the pixel lies in, or kOutside
  };
  // clang-format off
  const Case cases[] = {
      // stage px            py           row       column
      {0,      32,           112,         7,        2},
      {0,      47 * 16 + 15, 4 * 16 + 15, 4,        47},  // a cell's last pixel
      {0,      -15,          9 * 16,      9,        0},   // column 0 by truncation
      {2,      18 * 16,      -9,          0,        18},  // row 0 by truncation
      {0,      52 * 16,      39 * 16,     39,       52},  // the last column and row
      {0,      -16,          9 * 16,      kOutside, 0},   // column -1
      {2,      18 * 16,      -16,         kOutside, 0},   // row -1
      {0,      0,            40 * 16,     kOutside, 0},   // below the grid
      {0,      53 * 16,      39 * 16,     kOutside, 0},   // right of the grid
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "stage index " << c.stage << " at " << c.px << "," << c.py);
    game.stage_index = c.stage;
    if (c.row == kOutside) {
      EXPECT_EQ(TileAt(c.px, c.py), TILE_EMPTY);
      continue;
    }
    const int32_t code = StageRecordOf(c.stage).layout.cells[c.row][c.column];
    ASSERT_NE(code, TILE_EMPTY) << "an empty cell cannot tell the cell read from its neighbours";
    EXPECT_EQ(TileAt(c.px, c.py), code);
  }
}

// Each stage's items are the parasols and drinks of its layout, row by row.
TEST(StageMap, EachStagesItemsAreThoseOfItsLayout) {
  for (int s = 0; s < STAGE_COUNT; ++s) {
    const StageRecord& record = StageRecordOf(s);
    std::vector<std::vector<int>> in_layout;
    for (int row = 0; row < MAP_ROWS; ++row) {
      for (int column = 0; column < MAP_COLUMNS; ++column) {
        const int code = record.layout.cells[row][column];
        if (code == TILE_PARASOL || code == TILE_DRINK) in_layout.push_back({row, column, code});
      }
    }
    std::vector<std::vector<int>> items;
    for (int i = 0; i < record.item_count; ++i) {
      items.push_back({record.items[i].row, record.items[i].column, record.items[i].code});
    }
    EXPECT_FALSE(items.empty()) << "stage index " << s;
    EXPECT_EQ(items, in_layout) << "stage index " << s;
  }
}

TEST(StageMap, ProgramStartHoldsTheLayouts) {
  Harness harness;
  EXPECT_TRUE(GridsAsLaidOut());
}

// A life lost in stage 4 with its slider moved and an item of stage 1 gone:
// the next intro puts every grid back as laid out.
TEST(StageMap, StageFourIntroRestoresEveryGrid) {
  Harness harness;
  harness.StartPlay(SHIFTING_FLOORS_STAGE);
  game.stage_map[SHIFTING_FLOORS_STAGE][SLIDER_ROW][33] = TILE_SHIFT_FLOOR_3;
  const ItemCell& item = StageRecordOf(0).items[0];
  game.stage_map[0][item.row][item.column] = TILE_EMPTY;
  game.player_dead = 1;
  harness.Frame();
  harness.Frames(301);
  EXPECT_FALSE(GridsAsLaidOut()) << "the intro came early";
  harness.Frame();  // the intro again
  EXPECT_TRUE(GridsAsLaidOut());
}

}  // namespace
