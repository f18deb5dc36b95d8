// The scene counter's dispatch, the play frame, the time bonus and the HUD.
#include "flow/flow.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "player/contact.h"
#include "player/player.h"
#include "shell/assets.h"
#include "shell/game_state.h"
#include "world/render.h"
#include "world/shifting_floors.h"

namespace {

constexpr int kMusicStartFrame = 2;    // the stage music starts on the third play frame
constexpr int kBonusStepFrames = 240;  // the bonus falls every 4 seconds
constexpr int kBonusStep = 100;

void UpdatePlayScene() {
  if (game.stage_frame == kMusicStartFrame) {
    StartSound(assets.stage_music[game.stage_index], PLAY_LOOP, 1);
    game.current_music = game.stage_index;
  }
  UpdateShiftingFloors();
  game.bonus = bonus_start[game.stage_index] - (game.stage_frame / kBonusStepFrames) * kBonusStep;
  UpdatePlayer();
  UpdateObjects();
  DrawStageMap();
  DrawGoalAndTest();
  CheckObjectContact();
  DrawItemPopup();
  if (game.player_dead == 1) game.scene_counter = SCENE_DEATH;  // beats a goal reached now
  DrawPlayerSprite();
  DrawObjects();
  ++game.stage_frame;
}

void DrawScore() {
  static constexpr const char* kFormats[] = {"SCORE = 00000%d", "SCORE = 000%d", "SCORE = 00%d",
                                             "SCORE = 0%d", "SCORE = %d"};
  const int padding = ZeroPaddingIndex(game.score);
  if (padding < 0) return;  // a negative score has no score text
  DrawFormattedText(10, 10, text_color, assets.font_14, kFormats[padding], game.score);
}

}  // namespace

void DrawHud() {
  DrawScore();
  DrawFormattedText(350, 10, text_color, assets.font_14, "STAGE = %d", game.stage_index + 1);
  DrawFormattedText(600, 10, text_color, assets.font_14, "LIFE = %d", game.lives);
  DrawFormattedText(600, 25, text_color, assets.font_14, "BONUS = %d", game.bonus);
}

void UpdatePlay() {
  const int scene = game.scene_counter;
  if (scene < SCENE_INTRO_FRAMES) {
    StartStage();
  } else if (scene == SCENE_HIGH_SCORE) {
    InsertHighScore();
    game.scene_counter = SCENE_ENDING;
  } else if (scene == SCENE_ENDING) {
    UpdateEnding();
  } else if (scene >= SCENE_CLEAR) {
    UpdateStageClear();
  } else if (scene == SCENE_DEATH) {
    UpdateDeath();
  } else if (scene == SCENE_GAME_OVER) {
    UpdateGameOver();
  } else {
    UpdatePlayScene();
  }

  if (game.stage_index < STAGE_COUNT) DrawHud();

  // Timed scenes run through their range; event scenes hold their value.
  if (game.scene_counter < SCENE_PLAYING || game.scene_counter >= SCENE_CLEAR) {
    ++game.scene_counter;
  }
}
