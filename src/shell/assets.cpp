/*
 * Loads the game's pictures, sounds and fonts and leaves their handles in the global `assets`.
 * LoadAssets walks tables that pair the address of a handle with a file path, so adding a picture
 * or sound means adding a row, not another call. The fonts come last, from two parallel arrays.
 */
#include "shell/assets.h"

#include <iterator>

#include "platform/platform.h"

Assets assets;

// Set as the program's globals are initialised, apart from LoadAssets.
const unsigned text_color = MakeColor(255, 255, 255);

namespace {

// Where each loaded picture goes, in load order.
struct ImageEntry {
  // Points into the global `assets`; the loading loop writes the new handle through it.
  int* handle;
  const char* path;
};

// Where each loaded sound goes, in load order.
struct SoundEntry {
  int* handle;
  const char* path;
};

// Passed for every sound alike, the stage and title music included.
constexpr int kSoundBuffers = 3;
constexpr int kNoOption = -1;
constexpr const char* kFontFace = "FAMania";

}  // namespace

void LoadAssets() {
  Assets& a = assets;
  // The index in `assets` is what ties a picture to its use, and it does not follow the file's
  // number: player_images[6] is chara10.png, while [8] is chara3.png. Reordering by file name
  // would swap pictures.
  const ImageEntry images[] = {
      {&a.title_image, "picture/title.png"},
      {&a.wall_images[0], "picture/kabe1.png"},
      {&a.wall_images[1], "picture/kabe2.png"},
      {&a.wall_images[2], "picture/kabe3.png"},
      {&a.wall_images[3], "picture/kabe4.png"},
      {&a.ladder_image, "picture/hasigo.png"},
      {&a.player_images[0], "picture/chara0.png"},
      {&a.player_images[1], "picture/chara0-1.png"},
      {&a.player_images[2], "picture/chara1.png"},
      {&a.player_images[3], "picture/chara1-2.png"},
      {&a.player_images[4], "picture/chara2.png"},
      {&a.player_images[5], "picture/chara2-2.png"},
      {&a.player_images[6], "picture/chara10.png"},
      {&a.player_images[7], "picture/chara10-2.png"},
      {&a.player_images[8], "picture/chara3.png"},
      {&a.player_images[9], "picture/chara4.png"},
      {&a.player_images[10], "picture/chara5.png"},
      {&a.player_images[11], "picture/chara6.png"},
      {&a.object_floor_image, "picture/teki.png"},
      {&a.shift_floor_images[0], "picture/kawariasiba.png"},
      {&a.shift_floor_images[1], "picture/kawariasiba2.png"},
      {&a.shift_floor_images[2], "picture/kawariasiba3.png"},
      {&a.shift_floor_images[3], "picture/kawariasiba4.png"},
      {&a.object_images[0], "picture/enemy.png"},
      {&a.object_images[1], "picture/enemy2.png"},
      {&a.object_images[2], "picture/enemy3.png"},
      {&a.object_images[3], "picture/enemy4.png"},
      {&a.object_images[4], "picture/enemy5.png"},
      {&a.object_images[5], "picture/goal.png"},
      {&a.object_images[6], "picture/goal2.png"},
      {&a.game_over_image, "picture/scoreaa.png"},
      {&a.parasol_image, "picture/parasol.png"},
      {&a.drink_image, "picture/drink.png"},
      {&a.instructions_image, "picture/game.png"},
  };
  const SoundEntry sounds[] = {
      {&a.clear_sound, "sound/clear.ogg"},     {&a.death_sound, "sound/death.ogg"},
      {&a.start_sound, "sound/start.ogg"},     {&a.jump_sound, "sound/jump.mp3"},
      {&a.bomb_sound, "sound/bomb.mp3"},       {&a.coin_sound, "sound/coin.mp3"},
      {&a.ending_sound, "sound/ED.ogg"},       {&a.stage_music[0], "sound/stage1.ogg"},
      {&a.stage_music[1], "sound/stage2.ogg"}, {&a.stage_music[2], "sound/stage3.ogg"},
      {&a.stage_music[3], "sound/stage4.ogg"}, {&a.title_music, "sound/title2.ogg"},
  };
  // Stops the build when a row is added or dropped without changing the count. It does not notice
  // a handle listed twice or a wrong path.
  static_assert(std::size(images) == 34);
  static_assert(std::size(sounds) == 12);

  for (const ImageEntry& image : images) *image.handle = LoadImageFile(image.path, 0);
  for (const SoundEntry& sound : sounds) {
    *sound.handle = LoadSoundFile(sound.path, kSoundBuffers, kNoOption);
  }
  // Matched with `sizes` by position: index 1 makes font_14 at size 14. A further font needs an
  // entry in both arrays and a higher loop limit, as no assertion ties the three together.
  int* const fonts[] = {&a.font_18, &a.font_14, &a.font_22, &a.font_9, &a.font_30};
  const int sizes[] = {18, 14, 22, 9, 30};
  for (int i = 0; i < 5; ++i) {
    *fonts[i] = CreateFontToHandle(kFontFace, sizes[i], 0, 0, -1, -1, 0, -1);
  }
}
