// The keyboard as the game sees it.
#include "platform/sdl/key_table.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

TEST(KeyTableTest, SpaceAndZJumpAsXDoes) {
  struct Case {
    SDL_Scancode pressed;
    int seen;  // the game's key, or -1 for none the game reads
  };
  const Case cases[] = {
      {SDL_SCANCODE_X, SCAN_X}, {SDL_SCANCODE_Z, SCAN_X},       {SDL_SCANCODE_SPACE, SCAN_X},
      {SDL_SCANCODE_C, SCAN_C}, {SDL_SCANCODE_LEFT, SCAN_LEFT}, {SDL_SCANCODE_KP_8, SCAN_NUMPAD8},
      {SDL_SCANCODE_F11, -1},  // full screen, the window's own
  };
  for (const Case& c : cases) {
    uint8_t sdl_state[SDL_NUM_SCANCODES] = {};
    sdl_state[c.pressed] = 1;
    // Left unset on purpose: the sum below reads all 256 entries, so GameKeysFromSdl must write
    // each one, held or not.
    uint8_t keys[256];
    uint8_t key_map[SDL_NUM_SCANCODES];
    for (int key = 0; key < SDL_NUM_SCANCODES; ++key) {
      key_map[key] = static_cast<uint8_t>(StandardGameKey(static_cast<SDL_Scancode>(key)));
    }
    GameKeysFromSdl(sdl_state, SDL_NUM_SCANCODES, key_map, keys);
    // The values are added, not just tested for non-zero, so a held key must read exactly 1. For
    // Z, a sum of 1 together with keys[SCAN_X] at 1 leaves no room for a second key.
    int held = 0;
    for (int key = 0; key < 256; ++key) held += keys[key];
    // A seen of -1 is no index into keys, so here the sum alone decides.
    if (c.seen < 0) {
      EXPECT_EQ(held, 0) << SDL_GetScancodeName(c.pressed);
    } else {
      EXPECT_EQ(held, 1) << SDL_GetScancodeName(c.pressed);
      EXPECT_EQ(keys[c.seen], 1) << SDL_GetScancodeName(c.pressed);
    }
  }
}

}  // namespace
