// The keyboard as the game sees it: scan codes in the DirectInput numbering.
#pragma once

#include <SDL_scancode.h>

#include <cstdint>

// The game's scan code of a physical key as the standard keys give it (0 for
// a key the game has none for).
int StandardGameKey(SDL_Scancode key);

// Fills `keys` (indexed by the game's scan codes) from SDL's keyboard state
// (indexed by SDL scancodes, `sdl_count` entries) through `key_map`, the
// game's scan code of each SDL scancode (0: none).
void GameKeysFromSdl(const uint8_t* sdl_state, int sdl_count,
                     const uint8_t key_map[SDL_NUM_SCANCODES], uint8_t keys[256]);
