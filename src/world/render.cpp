#include "world/render.h"

#include "core/assets.h"
#include "core/game_state.h"
#include "platform/platform.h"
#include "world/stage_map.h"

namespace {

// A walking picture lasts 10 counts of the key's hold count, a cycle 40.
constexpr int kWalkCycleCounts = 40;
constexpr int kWalkPictureCounts = 10;

// clang-format off
constexpr PlayerPicture kWalkingLeft[4] = {
    PICTURE_WALKING_LEFT_1, PICTURE_STANDING_LEFT, PICTURE_WALKING_LEFT_2, PICTURE_STANDING_LEFT};
constexpr PlayerPicture kWalkingRight[4] = {
    PICTURE_WALKING_RIGHT_1, PICTURE_STANDING_RIGHT, PICTURE_WALKING_RIGHT_2, PICTURE_STANDING_RIGHT};
// clang-format on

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
      return assets.shift_floor_images[code - TILE_SHIFT_FLOOR_1];
    default:
      return -1;
  }
}

// Which quarter of the walking cycle a hold count is in.
int WalkPhase(int count) {
  return (count % kWalkCycleCounts) / kWalkPictureCounts;
}

void DrawPlayerPicture(PlayerPicture picture) {
  DrawImage(game.player_x, game.player_y, assets.player_images[picture], 1);
}

}  // namespace

void DrawStageMap(int stage) {
  const int32_t(&map)[MAP_ROWS][MAP_COLUMNS] = game.stage_map[stage];
  for (int row = 0; row < DRAWN_ROWS; ++row) {
    for (int column = 0; column < DRAWN_COLUMNS; ++column) {
      const int image = TileImage(stage, map[row][column]);
      if (image != -1) DrawImage(column * TILE_SIZE, row * TILE_SIZE, image, 1);
    }
  }
}

void DrawObjects(int stage, int count) {
  const StageObject* objects = game.object_table[stage];
  for (int i = 0; i < count; ++i) {
    const StageObject& object = objects[i];
    if (object.live == 1) DrawImage(object.x, object.y, assets.object_images[object.kind], 1);
  }
}

void DrawGoal() {
  const Goal& goal = CurrentStage().goal;
  DrawImage(goal.draw_x, goal.draw_y, assets.object_images[OBJECT_IMAGE_GOAL], 1);
}

void DrawPlayerSprite() {
  const int left = GetKeyCount(KEY_LEFT);
  const int right = GetKeyCount(KEY_RIGHT);

  if (game.jumping) {
    if (game.player_pose == POSE_FACING_RIGHT) DrawPlayerPicture(PICTURE_JUMPING_RIGHT);
    if (game.player_pose == POSE_FACING_LEFT) DrawPlayerPicture(PICTURE_JUMPING_LEFT);
    return;
  }

  if (right == 0 && game.player_pose == POSE_FACING_RIGHT) {
    DrawPlayerPicture(PICTURE_STANDING_RIGHT);
  } else if (left == 0 && game.player_pose == POSE_FACING_LEFT) {
    DrawPlayerPicture(PICTURE_STANDING_LEFT);
  }

  if (!game.climbing_up && !game.climbing_down) {
    if (left != 0) {
      DrawPlayerPicture(kWalkingLeft[WalkPhase(left)]);
    } else if (right != 0) {
      DrawPlayerPicture(kWalkingRight[WalkPhase(right)]);
    }
  } else if (game.player_pose == POSE_ON_LADDER) {
    if (game.climb_frame == 1) DrawPlayerPicture(PICTURE_CLIMBING_1);
    if (game.climb_frame == 2) DrawPlayerPicture(PICTURE_CLIMBING_2);
  }
}

void DrawItemPopup() {
  DrawFormattedText(game.item_popup_x, game.item_popup_y, text_color, assets.font_9, "%d",
                    game.item_popup_value * ITEM_POINTS);
}
