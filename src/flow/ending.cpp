// The ending: its tune once, then X back to the title.
#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "flow/render.h"
#include "flow/scenes.h"
#include "platform/platform.h"

namespace {

void UpdateEnding() {
  if (!game.ending_music_started) {
    StartSound(assets.ending_sound, PLAY_ONCE);
    game.ending_music_started = true;
  }
  if (GetKeyCount(KEY_X) == 1) ReturnToTitle();  // the ending sound plays on
}

}  // namespace

void EndingFrame() {
  UpdateEnding();
  DrawEnding(game);
}
