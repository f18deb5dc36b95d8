// Hold counters: for how many frames each game key (with its pad control)
// has been held without a break.
#pragma once

inline constexpr int KEY_X = 45;
inline constexpr int KEY_UP = 200;
inline constexpr int KEY_LEFT = 203;
inline constexpr int KEY_RIGHT = 205;
inline constexpr int KEY_DOWN = 208;

// Turns this frame's keyboard and game.pad_bits into the counts.
void UpdateInput();
int GetKeyCount(int code);
