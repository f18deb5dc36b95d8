// The title screens: the title picture with its music, then the
// instructions picture.
#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "flow/render.h"
#include "platform/platform.h"

namespace {

void UpdateTitle() {
  if (!game.title_music_started) {
    StartSound(assets.title_music, PLAY_LOOP);
    game.title_music_started = true;
    game.title_music_playing = true;
  }
  if (GetKeyCount(KEY_X) == 1) game.title_phase = TITLE_PHASE_INSTRUCTIONS;
}

void UpdateInstructions() {
  if (GetKeyCount(KEY_X) == 1) {
    game.title_phase = TITLE_PHASE_STARTED;
    game.in_game = true;
  }
}

}  // namespace

void UpdateTitleScreens() {
  // The screen shown in this frame is the one the frame began on: the press
  // that ends the title shows the instructions from the next frame on; the
  // press that ends the instructions starts the run in this very frame, which
  // still shows the instructions.
  const TitlePhase shown = game.title_phase;
  if (shown == TITLE_PHASE_TITLE) {
    UpdateTitle();
  } else if (shown == TITLE_PHASE_INSTRUCTIONS) {
    UpdateInstructions();
  }
  DrawTitleScreen(shown);
}
