// The figure: walking, jumping, falling, climbing and taking items on the
// current stage's grid.
#pragma once

inline constexpr int PLAYER_MIN_X = 32;
inline constexpr int PLAYER_MAX_X = 785;  // the box's right edge can reach pixel 800
inline constexpr double JUMP_SPEED = 7.1;
inline constexpr double PLAYER_GRAVITY = 0.5;
inline constexpr double FATAL_FALL_SPEED = -10.0;
inline constexpr int ITEM_POPUP_FRAMES = 30;  // an item's points show this long

// Moves the figure by one play frame.
void UpdatePlayer();

// The figure's picture after the frame's moves: off a ladder, with no walking
// key held, it faces right again; on one, the held direction picks the
// climbing picture.
void UpdatePlayerPose();

// Whether the points of the item taken last show in this frame; they go
// after their last frame.
bool UpdateItemPopup();
