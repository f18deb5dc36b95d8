// The numbers the backends give out as handles. Each kind of asset counts up
// from a base of its own, in the order loaded, so a sound or font handle is
// never taken for a picture's; every backend numbers alike.
#pragma once

inline constexpr int FIRST_IMAGE_HANDLE = 0x10000;
inline constexpr int FIRST_SOUND_HANDLE = 0x20000;
inline constexpr int FIRST_FONT_HANDLE = 0x30000;

// Sounds past this many are refused ("too many sounds").
inline constexpr int MAX_SOUNDS = 64;
