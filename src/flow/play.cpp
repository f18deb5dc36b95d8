// The run's frame: the scene counter's dispatch, the play frame with its time
// bonus and stage music, and the HUD.
#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "flow/render.h"
#include "flow/scenes.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "player/contact.h"
#include "player/player.h"
#include "world/shifting_floors.h"
#include "world/stage_map.h"

namespace {

constexpr int kMusicStartFrame = 2;    // the stage music starts on the third play frame
constexpr int kBonusStepFrames = 240;  // the bonus falls every 4 seconds
constexpr int kBonusStep = 100;

void StartStageMusic() {
  if (game.stage_frame != kMusicStartFrame) return;
  StartSound(assets.stage_music[game.stage_index], PLAY_LOOP);
  game.current_music = game.stage_index;
}

void UpdateBonus() {
  game.bonus = CurrentStage().bonus_start - (game.stage_frame / kBonusStepFrames) * kBonusStep;
}

// Play ends with a death or at the hut; a death beats the hut reached in the
// same frame.
void EndPlayIfOver() {
  if (game.player_dead) {
    game.scene_counter = SCENE_DEATH;
  } else if (GoalReached()) {
    game.scene_counter = SCENE_CLEAR;
  }
}

void PlayFrame() {
  StartStageMusic();
  UpdateShiftingFloors();
  UpdateBonus();
  UpdatePlayer();
  UpdateObjects();
  CheckObjectContact();
  const bool item_popup_shown = UpdateItemPopup();
  EndPlayIfOver();
  UpdatePlayerPose();
  ++game.stage_frame;
  DrawPlay(game, item_popup_shown);
}

void HighScoreFrame() {
  InsertHighScore();
  game.scene_counter = SCENE_ENDING;
}

// Timed scenes run through their range; event scenes hold their value.
void AdvanceSceneCounter() {
  if (game.scene_counter < SCENE_PLAYING || game.scene_counter >= SCENE_CLEAR) {
    ++game.scene_counter;
  }
}

}  // namespace

void UpdatePlay() {
  const int scene = game.scene_counter;
  if (scene < SCENE_INTRO_FRAMES) {
    StageIntroFrame();
  } else if (scene == SCENE_HIGH_SCORE) {
    HighScoreFrame();
  } else if (scene == SCENE_ENDING) {
    EndingFrame();
  } else if (scene >= SCENE_CLEAR) {
    StageClearFrame();
  } else if (scene == SCENE_DEATH) {
    DeathFrame();
  } else if (scene == SCENE_GAME_OVER) {
    GameOverFrame();
  } else {
    PlayFrame();
  }
  AdvanceSceneCounter();
  if (game.stage_index < STAGE_COUNT) DrawHud(game);
}
