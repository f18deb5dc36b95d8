/*
 * Counts for how many frames each key and pad control has been held: a count grows by one on each
 * UpdateInput and drops to 0 on release. It must therefore run once a frame, before GetKeyCount is
 * asked.
 */
#include "shell/input.h"

#include "platform/platform.h"
#include "shell/game_state.h"

namespace {

// The pad bit of each control, in pad_count order.
constexpr int kPadControlBits[PAD_CONTROL_COUNT] = {PAD_DOWN, PAD_LEFT, PAD_RIGHT, PAD_UP,
                                                    PAD_BUTTON_3};

}  // namespace

void UpdateInput() {
  for (int control = 0; control < PAD_CONTROL_COUNT; ++control) {
    if (game.pad_bits & kPadControlBits[control]) {
      ++game.pad_count[control];
    } else {
      game.pad_count[control] = 0;
    }
  }

  char keys[256];
  ReadKeyboardState(keys);
  for (int code = 0; code < 256; ++code) {
    if (keys[code] != 0) {
      ++game.raw_key_count[code];
    } else {
      game.raw_key_count[code] = 0;
    }
  }

  // Plain addition: an arrow key also sets its pad bit, so it counts twice.
  game.key_count[KEY_X] = game.raw_key_count[KEY_X] + game.pad_count[PAD_CONTROL_BUTTON_3];
  // An up arrow held for three frames gives 3 + 3 = 6.
  game.key_count[KEY_UP] = game.raw_key_count[KEY_UP] + game.pad_count[PAD_CONTROL_UP];
  game.key_count[KEY_DOWN] = game.raw_key_count[KEY_DOWN] + game.pad_count[PAD_CONTROL_DOWN];
  game.key_count[KEY_LEFT] = game.raw_key_count[KEY_LEFT] + game.pad_count[PAD_CONTROL_LEFT];
  game.key_count[KEY_RIGHT] = game.raw_key_count[KEY_RIGHT] + game.pad_count[PAD_CONTROL_RIGHT];
}

int GetKeyCount(int code) {
  // UpdateInput fills only five codes here; code must be from 0 to 255.
  return game.key_count[code];
}
