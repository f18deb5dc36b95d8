// The figure: walking, jumping, falling, climbing and taking items on the
// current stage's grid.
#pragma once

inline constexpr int PLAYER_MIN_X = 32;
inline constexpr int PLAYER_MAX_X = 785;  // the box's right edge can reach pixel 800
inline constexpr double JUMP_SPEED = 7.1;
inline constexpr double PLAYER_GRAVITY = 0.5;
inline constexpr double FATAL_FALL_SPEED = -10.0;
inline constexpr int ITEM_POINTS = 400;

// Moves the figure by one play frame.
void UpdatePlayer();
