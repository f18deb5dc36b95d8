// Turns a stage layout written as text, one character per cell, into a grid
// of tile codes at compile time, and finds the items in it. "." is
// TILE_EMPTY, a digit is its tile code. A wrong row length or a stray
// character stops the build.
#pragma once

#include <string_view>

#include "world/stage_map.h"

consteval LayoutGrid ParseLayout(const std::string_view (&rows)[MAP_ROWS]) {
  LayoutGrid grid{};
  for (int r = 0; r < MAP_ROWS; ++r) {
    if (rows[r].size() != MAP_COLUMNS) throw "a layout row must have 53 cells";
    for (int c = 0; c < MAP_COLUMNS; ++c) {
      const char ch = rows[r][c];
      if (ch == '.') {
        grid.cells[r][c] = TILE_EMPTY;
      } else if (ch >= '1' && ch <= '7') {
        grid.cells[r][c] = ch - '0';
      } else {
        throw "a layout cell must be '.' or a tile code 1 to 7";
      }
    }
  }
  return grid;
}

// A stage's record with its items taken from its layout, row by row.
consteval StageRecord WithItems(StageRecord record) {
  record.item_count = 0;
  for (int r = 0; r < MAP_ROWS; ++r) {
    for (int c = 0; c < MAP_COLUMNS; ++c) {
      const int32_t code = record.layout.cells[r][c];
      if (code != TILE_PARASOL && code != TILE_DRINK) continue;
      if (record.item_count == MAX_STAGE_ITEMS) throw "a stage has at most four items";
      record.items[record.item_count++] = {r, c, code};
    }
  }
  return record;
}
