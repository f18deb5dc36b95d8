// The pictures, sounds and fonts, loaded once at start-up in a fixed order.
// Each handle is named for what it shows or plays; the file names stay as the
// game has always had them.
#pragma once

#include "core/grid.h"
#include "core/stage_object.h"

// The figure's pictures, the indexes of player_images.
enum PlayerPicture {
  PICTURE_STANDING_RIGHT,
  PICTURE_STANDING_LEFT,
  PICTURE_WALKING_RIGHT_1,
  PICTURE_WALKING_RIGHT_2,
  PICTURE_WALKING_LEFT_1,
  PICTURE_WALKING_LEFT_2,
  PICTURE_JUMPING_RIGHT,
  PICTURE_JUMPING_LEFT,
  PICTURE_CLIMBING_1,
  PICTURE_CLIMBING_2,
  PICTURE_HIT,          // spinning, in the death sequence
  PICTURE_KNOCKED_OUT,  // lying, after it
  PLAYER_PICTURE_COUNT
};

// The indexes of object_images: one per object kind (ObjectKind), then the goal.
inline constexpr int OBJECT_IMAGE_GOAL = OBJECT_KIND_COUNT;
inline constexpr int OBJECT_IMAGE_GOAL_OPEN = OBJECT_KIND_COUNT + 1;  // during the stage clear
inline constexpr int OBJECT_IMAGE_COUNT = OBJECT_KIND_COUNT + 2;

inline constexpr int SHIFT_FLOOR_IMAGE_COUNT = 4;  // one per shifting-floor code

struct Assets {
  int title_image = -1;
  int wall_images[STAGE_COUNT] = {-1, -1, -1, -1};
  int ladder_image = -1;
  int player_images[PLAYER_PICTURE_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int object_floor_image = -1;
  int shift_floor_images[SHIFT_FLOOR_IMAGE_COUNT] = {-1, -1, -1, -1};
  int object_images[OBJECT_IMAGE_COUNT] = {-1, -1, -1, -1, -1, -1, -1};
  int game_over_image = -1;
  int parasol_image = -1;
  int drink_image = -1;
  int instructions_image = -1;

  int clear_sound = -1;
  int death_sound = -1;
  int start_sound = -1;
  int jump_sound = -1;
  int bomb_sound = -1;
  int coin_sound = -1;
  int ending_sound = -1;
  int stage_music[STAGE_COUNT] = {-1, -1, -1, -1};
  int title_music = -1;

  int font_18 = -1;
  int font_14 = -1;
  int font_22 = -1;
  int font_9 = -1;
  int font_30 = -1;
};

extern Assets assets;

// White, made during static initialisation; every text is drawn in it.
extern const unsigned text_color;

// Loads every picture, then every sound, then creates the fonts, each in the
// order of the asset table.
void LoadAssets();
