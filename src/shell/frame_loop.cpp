#include "shell/frame_loop.h"

#include "flow/flow.h"
#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/game_state.h"
#include "shell/input.h"

namespace {

constexpr int TITLE_PHASE_TITLE = 0;
constexpr int TITLE_PHASE_INSTRUCTIONS = 2;
constexpr int TITLE_PHASE_STARTED = 3;

}  // namespace

void DrawTitleScreen() {
  DrawImage(96, 72, assets.title_image, 1);
  DrawTextWithFont(300, 410, "PLESS 3 BUTTON", text_color, assets.font_18, 0, 0);
}

bool RunFrame() {
  if (PresentFrame() != 0) return false;
  if (ProcessWindowMessages() != 0) return false;
  if (ClearDrawTarget() != 0) return false;
  game.pad_bits = ReadPadState(PAD_SOURCE_PAD1_AND_KEYBOARD);
  UpdateInput();

  // One if/else chain: the press that ends the title shows the instructions
  // from the next frame on; the press that ends the instructions starts the
  // run in this very frame.
  if (game.title_phase == TITLE_PHASE_TITLE) {
    if (game.title_music_started == 0) {
      StartSound(assets.title_music, PLAY_LOOP, 1);
      game.title_music_started = 1;
      game.title_music_playing = 1;
    }
    DrawTitleScreen();
    if (GetKeyCount(KEY_X) == 1) game.title_phase = TITLE_PHASE_INSTRUCTIONS;
  } else if (game.title_phase == TITLE_PHASE_INSTRUCTIONS) {
    if (GetKeyCount(KEY_X) == 1) {
      game.title_phase = TITLE_PHASE_STARTED;
      game.in_game = 1;
    }
    DrawImage(0, 0, assets.instructions_image, 1);
  }

  if (game.in_game == 1) {
    // Repeats every frame of the run: the flag stays set until the title returns.
    if (game.title_music_playing == 1) StopSound(assets.title_music);
    UpdatePlay();
  }
  return true;
}
