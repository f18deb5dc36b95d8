// The hold counters: for how many frames each of the game's keys, together
// with its pad control, has been held without a break. Every decision about
// input reads them: 1 means the key went down in this frame.
#pragma once

#include <iterator>

#include "platform/platform.h"

// The game's keys, named by their keyboard scan codes.
enum GameKey : int {
  KEY_X = SCAN_X,
  KEY_UP = SCAN_UP,
  KEY_DOWN = SCAN_DOWN,
  KEY_LEFT = SCAN_LEFT,
  KEY_RIGHT = SCAN_RIGHT,
};

// Each game key's count adds up the key itself and its pad control. The
// keyboard sets the pad controls too, so an arrow key counts twice.
struct GameKeyRule {
  GameKey key;
  int pad_bit;      // the pad 1 control folded into the key's count
  int pad_keys[2];  // keyboard keys that also set that control (0: none)
};

// clang-format off
inline constexpr GameKeyRule GAME_KEYS[] = {
    // key       pad control    keyboard keys that set it
    {KEY_X,      PAD_BUTTON_3,  {SCAN_C,     0}},
    {KEY_UP,     PAD_UP,        {SCAN_UP,    SCAN_NUMPAD8}},
    {KEY_DOWN,   PAD_DOWN,      {SCAN_DOWN,  SCAN_NUMPAD2}},
    {KEY_LEFT,   PAD_LEFT,      {SCAN_LEFT,  SCAN_NUMPAD4}},
    {KEY_RIGHT,  PAD_RIGHT,     {SCAN_RIGHT, SCAN_NUMPAD6}},
};
// clang-format on
inline constexpr int GAME_KEY_COUNT = static_cast<int>(std::size(GAME_KEYS));

// Where `key` stands in GAME_KEYS, and so in the counts.
constexpr int GameKeyIndex(GameKey key) {
  for (int i = 0; i < GAME_KEY_COUNT; ++i) {
    if (GAME_KEYS[i].key == key) return i;
  }
  return -1;
}

struct GameState;

// Turns this frame's keyboard and pad into the counts.
void UpdateInput(const FrameInput& input);
// The count of `key` in `state`, and in the game's state.
int GetKeyCount(const GameState& state, GameKey key);
int GetKeyCount(GameKey key);
