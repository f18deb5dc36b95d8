// One hazard record of a stage's object table.
#pragma once

#include <cstdint>

inline constexpr int OBJECT_TABLE_SIZE = 100;

enum ObjectKind : int32_t {
  KIND_WALKER_LEFT = 0,
  KIND_WALKER_RIGHT = 1,
  KIND_SPARE = 2,
  KIND_CLIMBER = 3,
  KIND_DROPPER = 4,
  OBJECT_KIND_COUNT
};

enum Direction : int32_t {
  DIR_NONE = 0,
  DIR_RIGHT = 1,
  DIR_LEFT = 2,
};

// Fields in this order; an all-zero record is a dormant left walker at (0, 0).
struct StageObject {
  int32_t x = 0;
  int32_t y = 0;
  int32_t kind = 0;
  int32_t live = 0;
  double vy = 0.0;  // positive upward; each frame y becomes trunc(y - vy)
  int32_t climb_up = 0;
  int32_t climb_down = 0;
  int32_t dir = DIR_NONE;
};
