// Stage 4's lift and slider: map cells rewritten every 100 play frames.
#pragma once

inline constexpr int SHIFTING_FLOORS_STAGE = 3;  // stage 4
inline constexpr int LIFT_COLUMN = 40;
inline constexpr int SLIDER_ROW = 29;

void UpdateShiftingFloors();
