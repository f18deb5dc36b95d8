#include "core/assets.h"

#include <iterator>
#include <span>

#include "core/stage_object.h"
#include "platform/platform.h"

Assets assets;

const unsigned text_color = MakeColor(255, 255, 255);

namespace {

// Where each loaded picture goes, in load order.
struct ImageEntry {
  int* handle;
  const char* path;
};

// Where each loaded sound goes, in load order.
struct SoundEntry {
  int* handle;
  const char* path;
};

// Where each font goes, in the order they are made, with its pixel size.
struct FontEntry {
  int* handle;
  int size;
};

constexpr const char* kFontFace = "FAMania";

}  // namespace

void LoadAssets() {
  Assets& a = assets;
  // clang-format off
  const ImageEntry images[] = {
      // handle                                            file                           shows
      {&a.title_image,                                     "picture/title.png"},          // the title
      {&a.wall_images[0],                                  "picture/kabe1.png"},          // stage 1's floors
      {&a.wall_images[1],                                  "picture/kabe2.png"},          // stage 2's floors
      {&a.wall_images[2],                                  "picture/kabe3.png"},          // stage 3's floors
      {&a.wall_images[3],                                  "picture/kabe4.png"},          // stage 4's floors
      {&a.ladder_image,                                    "picture/hasigo.png"},         // a ladder
      {&a.player_images[PICTURE_STANDING_RIGHT],           "picture/chara0.png"},
      {&a.player_images[PICTURE_STANDING_LEFT],            "picture/chara0-1.png"},
      {&a.player_images[PICTURE_WALKING_RIGHT_1],          "picture/chara1.png"},
      {&a.player_images[PICTURE_WALKING_RIGHT_2],          "picture/chara1-2.png"},
      {&a.player_images[PICTURE_WALKING_LEFT_1],           "picture/chara2.png"},
      {&a.player_images[PICTURE_WALKING_LEFT_2],           "picture/chara2-2.png"},
      {&a.player_images[PICTURE_JUMPING_RIGHT],            "picture/chara10.png"},
      {&a.player_images[PICTURE_JUMPING_LEFT],             "picture/chara10-2.png"},
      {&a.player_images[PICTURE_CLIMBING_1],               "picture/chara3.png"},
      {&a.player_images[PICTURE_CLIMBING_2],               "picture/chara4.png"},
      {&a.player_images[PICTURE_HIT],                      "picture/chara5.png"},
      {&a.player_images[PICTURE_KNOCKED_OUT],              "picture/chara6.png"},
      {&a.object_floor_image,                              "picture/teki.png"},           // the hazards' ledges
      {&a.shift_floor_images[0],                           "picture/kawariasiba.png"},    // the lift going down
      {&a.shift_floor_images[1],                           "picture/kawariasiba2.png"},   // the lift going up
      {&a.shift_floor_images[2],                           "picture/kawariasiba3.png"},   // the slider going left
      {&a.shift_floor_images[3],                           "picture/kawariasiba4.png"},   // the slider going right
      {&a.object_images[KIND_WALKER_LEFT],                 "picture/enemy.png"},
      {&a.object_images[KIND_WALKER_RIGHT],                "picture/enemy2.png"},
      {&a.object_images[KIND_SPARE],                       "picture/enemy3.png"},
      {&a.object_images[KIND_CLIMBER],                     "picture/enemy4.png"},
      {&a.object_images[KIND_DROPPER],                     "picture/enemy5.png"},
      {&a.object_images[OBJECT_IMAGE_GOAL],                "picture/goal.png"},           // the hut
      {&a.object_images[OBJECT_IMAGE_GOAL_OPEN],           "picture/goal2.png"},          // the hut, open
      {&a.game_over_image,                                 "picture/scoreaa.png"},        // the game-over board
      {&a.parasol_image,                                   "picture/parasol.png"},
      {&a.drink_image,                                     "picture/drink.png"},
      {&a.instructions_image,                              "picture/game.png"},           // how to play
  };
  // Letters and sounds are made ready behind the game in the order asked
  // for, and the game's first frame waits for the title's tune and letters
  // (the first sound, and the first font: the title's); the other sounds
  // come after the fonts.
  const SoundEntry sounds[] = {
      {&a.title_music,    "sound/title2.ogg"},
      {&a.clear_sound,    "sound/clear.ogg"},
      {&a.death_sound,    "sound/death.ogg"},
      {&a.start_sound,    "sound/start.ogg"},
      {&a.jump_sound,     "sound/jump.mp3"},
      {&a.bomb_sound,     "sound/bomb.mp3"},     // the touch of a hazard
      {&a.coin_sound,     "sound/coin.mp3"},     // points
      {&a.ending_sound,   "sound/ED.ogg"},
      {&a.stage_music[0], "sound/stage1.ogg"},
      {&a.stage_music[1], "sound/stage2.ogg"},
      {&a.stage_music[2], "sound/stage3.ogg"},
      {&a.stage_music[3], "sound/stage4.ogg"},
  };
  const FontEntry fonts[] = {
      {&a.font_18, 18},  // the title's
      {&a.font_14, 14}, {&a.font_22, 22}, {&a.font_9, 9}, {&a.font_30, 30},
  };
  // clang-format on
  static_assert(std::size(images) == 34);
  static_assert(std::size(sounds) == 12);

  // The title's tune and letters are made behind the pictures' loading.
  *sounds[0].handle = LoadSoundFile(sounds[0].path);
  *fonts[0].handle = CreateFontToHandle(kFontFace, fonts[0].size);
  for (const ImageEntry& image : images) *image.handle = LoadImageFile(image.path);
  for (const FontEntry& font : std::span(fonts).subspan(1)) {
    *font.handle = CreateFontToHandle(kFontFace, font.size);
  }
  for (const SoundEntry& sound : std::span(sounds).subspan(1)) {
    *sound.handle = LoadSoundFile(sound.path);
  }
}
