// The keyboard as the game sees it: scan codes in the DirectInput numbering,
// and the keys that also set pad 1's bits.
#pragma once

#include <cstdint>

// Fills `keys` (indexed by the game's scan codes) from SDL's keyboard state
// (indexed by SDL scancodes, `sdl_count` entries).
void GameKeysFromSdl(const uint8_t* sdl_state, int sdl_count, uint8_t keys[256]);

// The pad bits that the keyboard sets: arrows and numeric-pad arrows give the
// directions, X button 2 and C button 3.
int PadBitsFromKeys(const uint8_t keys[256]);
