// The title screens: the title picture with its music, then the
// instructions picture.
#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "platform/platform.h"

void UpdateTitleScreens() {
  // One if/else chain: the press that ends the title shows the instructions
  // from the next frame on; the press that ends the instructions starts the
  // run in this very frame, which still shows the instructions.
  if (game.title_phase == TITLE_PHASE_TITLE) {
    if (!game.title_music_started) {
      StartSound(assets.title_music, PLAY_LOOP);
      game.title_music_started = true;
      game.title_music_playing = true;
    }
    if (GetKeyCount(KEY_X) == 1) game.title_phase = TITLE_PHASE_INSTRUCTIONS;
    DrawImage(96, 72, assets.title_image, 1);
    DrawTextWithFont(300, 410, "PLESS 3 BUTTON", text_color, assets.font_18);
  } else if (game.title_phase == TITLE_PHASE_INSTRUCTIONS) {
    if (GetKeyCount(KEY_X) == 1) {
      game.title_phase = TITLE_PHASE_STARTED;
      game.in_game = true;
    }
    DrawImage(0, 0, assets.instructions_image, 1);
  }
}
