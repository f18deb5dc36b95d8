// Death by touching a stage object, and the bonus for jumping over one.
#pragma once

inline constexpr int CONTACT_DISTANCE_SQ = 320;
inline constexpr int JUMP_OVER_POINTS = 100;

// Sets player_dead on a touch; scores a jump over an object once per jump.
void CheckObjectContact();
