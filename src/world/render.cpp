/*
 * Draws a stage's tiles, objects and goal by handing positions and pictures from the shared assets
 * to DrawImage. DrawStageMap asks TileImage for each cell's picture. Stage, count and object kind
 * serve directly as indexes, so callers must keep them within the tables.
 */
#include "world/render.h"

#include "core/assets.h"
#include "platform/platform.h"
#include "world/stage_map.h"

namespace {

// The picture of each tile code in `stage`; codes without one stay black.
int TileImage(int stage, int code) {
  switch (code) {
    case TILE_WALL:
    case TILE_LADDER_TOP:
      return assets.wall_images[stage];
    case TILE_LADDER:
      return assets.ladder_image;
    case TILE_OBJECT_FLOOR:
      return assets.object_floor_image;
    case TILE_PARASOL:
      return assets.parasol_image;
    case TILE_DRINK:
      return assets.drink_image;
    case TILE_SHIFT_FLOOR_1:
    case TILE_SHIFT_FLOOR_2:
    case TILE_SHIFT_FLOOR_3:
    case TILE_SHIFT_FLOOR_4:
      // The four codes must stay consecutive: code 10 less the first, 8, gives picture 2.
      return assets.shift_floor_images[code - TILE_SHIFT_FLOOR_1];
    default:
      return -1;
  }
}

}  // namespace

void DrawStageMap(const GameState& g, int stage) {
  const int32_t(&map)[MAP_ROWS][MAP_COLUMNS] = g.stage_map[stage];
  for (int row = 0; row < DRAWN_ROWS; ++row) {
    for (int column = 0; column < DRAWN_COLUMNS; ++column) {
      const int image = TileImage(stage, map[row][column]);
      // Columns give x and rows give y; -1 means no picture.
      if (image != -1) DrawImage(column * TILE_SIZE, row * TILE_SIZE, image, 1);
    }
  }
}

void DrawObjects(const GameState& g, int stage, int count) {
  const StageObject* objects = g.object_table[stage];
  for (int i = 0; i < count; ++i) {
    const StageObject& object = objects[i];
    // A record that is not live still uses up one of the count.
    if (object.live == 1) DrawImage(object.x, object.y, assets.object_images[object.kind], 1);
  }
}

void DrawGoal(const GameState& g) {
  const Goal& goal = StageRecordOf(g.stage_index).goal;
  DrawImage(goal.draw_x, goal.draw_y, assets.object_images[OBJECT_IMAGE_GOAL], 1);
}
