#include "world/render.h"

#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/game_state.h"
#include "shell/input.h"

namespace {

constexpr int kPopupFrames = 30;  // the item points show this long
constexpr int kItemPoints = 400;

struct Goal {
  int draw_x, draw_y;
  int reach_x1, reach_x2;  // the figure's x that reaches the goal (either)
  int reach_y1, reach_y2;  // inclusive range of the figure's y
};

// clang-format off
constexpr Goal kGoals[STAGE_COUNT] = {
    // drawn at   reached at x  with y in
    {416, 560,    464, 464,     496, 560},
    {416, 560,    384, 464,     496, 560},
    {208, 560,    256, 256,     496, 560},
    { 64, 544,     96,  96,     480, 544},
};
// clang-format on

// The picture of each tile code; codes without one stay black.
int TileImage(int code) {
  switch (code) {
    case TILE_WALL:
    case TILE_LADDER_TOP:
      return assets.wall_images[game.stage_index];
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
      return assets.shift_floor_images[code - TILE_SHIFT_FLOOR_1];
    default:
      return -1;
  }
}

// Which quarter of a 40-count walking cycle a hold count is in.
int WalkPhase(int count) {
  return (count % 40) / 10;
}

// The climbing picture a held direction key selects, or 0 for no change.
int ClimbFrameOf(int count) {
  const int phase = (count % 20) / 10;
  if (phase == 0 && count != 0) return 1;
  if (phase == 1) return 2;
  return 0;
}

}  // namespace

void DrawStageMap() {
  const int32_t(&map)[MAP_ROWS][MAP_COLUMNS] = game.stage_map[game.stage_index];
  for (int row = 0; row < DRAWN_ROWS; ++row) {
    for (int column = 0; column < DRAWN_COLUMNS; ++column) {
      const int image = TileImage(map[row][column]);
      if (image != -1) DrawImage(column * TILE_SIZE, row * TILE_SIZE, image, 1);
    }
  }
}

void DrawObjects() {
  const StageObject* objects = game.object_table[game.stage_index];
  for (int i = 0; i < game.active_object_count; ++i) {
    const StageObject& object = objects[i];
    if (object.live == 1) DrawImage(object.x, object.y, assets.object_images[object.kind], 1);
  }
}

void DrawGoalAndTest() {
  const Goal& goal = kGoals[game.stage_index];
  DrawImage(goal.draw_x, goal.draw_y, assets.object_images[OBJECT_IMAGE_GOAL], 1);
  const bool x_reached = game.player_x == goal.reach_x1 || game.player_x == goal.reach_x2;
  if (x_reached && game.player_y >= goal.reach_y1 && game.player_y <= goal.reach_y2) {
    game.scene_counter = SCENE_CLEAR;
  }
}

void DrawPlayerSprite() {
  const int left = GetKeyCount(KEY_LEFT);
  const int right = GetKeyCount(KEY_RIGHT);
  const int up = GetKeyCount(KEY_UP);
  const int down = GetKeyCount(KEY_DOWN);
  const int* images = assets.player_images;
  const int x = game.player_x;
  const int y = game.player_y;

  if (game.jumping == 1) {
    if (game.player_pose == 0) DrawImage(x, y, images[6], 1);
    if (game.player_pose == 1) DrawImage(x, y, images[7], 1);
    return;
  }

  if (right == 0 && game.player_pose == 0) {
    DrawImage(x, y, images[0], 1);
  } else if (left == 0 && game.player_pose == 1) {
    DrawImage(x, y, images[1], 1);
  }

  if (game.climbing_up == 0 && game.climbing_down == 0) {
    static constexpr int kWalkLeft[4] = {4, 1, 5, 1};
    static constexpr int kWalkRight[4] = {2, 0, 3, 0};
    if (left != 0) {
      DrawImage(x, y, images[kWalkLeft[WalkPhase(left)]], 1);
    } else if (right != 0) {
      DrawImage(x, y, images[kWalkRight[WalkPhase(right)]], 1);
    } else if (game.player_pose == 2) {  // just left a ladder
      DrawImage(x, y, images[0], 1);
      game.player_pose = 0;
    }
  } else if (game.player_pose == 2) {
    if (const int frame = ClimbFrameOf(down); frame != 0) game.climb_frame = frame;
    if (const int frame = ClimbFrameOf(up); frame != 0) game.climb_frame = frame;
    if (game.climb_frame == 1) DrawImage(x, y, images[8], 1);
    if (game.climb_frame == 2) DrawImage(x, y, images[9], 1);
  }
}

void DrawItemPopup() {
  if (game.item_popup_frame == 0) return;
  DrawFormattedText(game.item_popup_x, game.item_popup_y, text_color, assets.font_9, "%d",
                    game.item_popup_value * kItemPoints);
  if (game.stage_frame == game.item_popup_frame + kPopupFrames) game.item_popup_frame = 0;
}
