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

constexpr int kMusicStartFrame = 2;   // the stage music starts on the third play frame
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

// The score with leading zeros to six digits (every score is a multiple of 100).
void DrawScore() {
  const int score = game.score;
  const char* format = nullptr;
  if (score == 0) {
    format = "SCORE = 00000%d";
  } else if (score >= 1 && score <= 999) {
    format = "SCORE = 000%d";
  } else if (score >= 1000 && score <= 9999) {
    format = "SCORE = 00%d";
  } else if (score >= 10000 && score <= 99999) {
    format = "SCORE = 0%d";
  } else if (score >= 100000) {
    format = "SCORE = %d";
  } else {
    return;  // a negative score has no score text
  }
  DrawFormattedText(10, 10, text_color, assets.font_14, format, score);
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
