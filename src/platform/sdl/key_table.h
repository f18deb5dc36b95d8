// The keyboard as the game sees it: scan codes in the DirectInput numbering.
#pragma once

#include <cstdint>

// Fills `keys` (indexed by the game's scan codes) from SDL's keyboard state
// (indexed by SDL scancodes, `sdl_count` entries).
void GameKeysFromSdl(const uint8_t* sdl_state, int sdl_count, uint8_t keys[256]);
