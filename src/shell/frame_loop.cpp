/*
 * Runs one frame: the picture of the frame before is presented and the window's messages read,
 * then the draw target is cleared and the game steps. A nonzero result from any of these platform
 * calls ends the loop before StepGame.
 */
#include "shell/frame_loop.h"

#include "core/assets.h"
#include "core/game_state.h"
#include "core/input.h"
#include "flow/flow.h"
#include "platform/platform.h"

bool RunFrame() {
  return ShowLastFrame() && RunGameFrame();
}

bool ShowLastFrame() {
  return PresentFrame() == 0 && ProcessWindowMessages() == 0;
}

bool RunGameFrame() {
  if (ClearDrawTarget() != 0) return false;
  StepGame();
  return true;
}

void StepGame() {
  // Input goes first, so that the steps below run on this frame's.
  UpdateInput(GetFrameInput());
  UpdateTitleScreens();
  if (game.in_game) {
    // Repeats every frame of the run: the flag stays set until the title returns.
    if (game.title_music_playing) StopSound(assets.title_music);
    UpdatePlay();
  }
}

SceneShown SceneNow() {
  if (!game.in_game) {
    return game.title_phase == TITLE_PHASE_TITLE ? SceneShown::Title : SceneShown::Instructions;
  }
  const int scene = game.scene_counter;
  const bool over = scene == SCENE_GAME_OVER || scene == SCENE_HIGH_SCORE || scene == SCENE_ENDING;
  return over ? SceneShown::Over : SceneShown::Playing;
}
