/*
 * Turns each frame's input into per-key hold counts; one missed or repeated UpdateInput call skews
 * them.
 */
#include "core/input.h"

#include "core/game_state.h"

void UpdateInput(const FrameInput& input) {
  for (int i = 0; i < GAME_KEY_COUNT; ++i) {
    const GameKeyRule& rule = GAME_KEYS[i];
    bool pad_held = (input.pad1_bits & rule.pad_bit) != 0;
    // Slot value 0 means no key, so keys[0] is not read.
    for (const int key : rule.pad_keys) pad_held = pad_held || (key != 0 && input.keys[key]);
    // A single released frame restarts the count at 0.
    game.pad_count[i] = pad_held ? game.pad_count[i] + 1 : 0;
    game.raw_key_count[i] = input.keys[rule.key] ? game.raw_key_count[i] + 1 : 0;
    // Plain addition: an arrow key also sets its pad control, so it counts twice.
    game.key_count[i] = game.raw_key_count[i] + game.pad_count[i];
  }
}

int GetKeyCount(const GameState& state, GameKey key) {
  const int index = GameKeyIndex(key);
  // A key outside GAME_KEYS has index -1 and reads as not held.
  return index >= 0 ? state.key_count[index] : 0;
}

int GetKeyCount(GameKey key) {
  return GetKeyCount(game, key);
}
