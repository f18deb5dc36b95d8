// The frame step shared by all stages: the timetable, then each live record's
// kind step, boundary rules, landing, vertical move and gravity, in record
// order. Each stage's rows and rules are in its own unit (stage1_objects.cpp to
// stage4_objects.cpp).
#include "objects/objects.h"

#include <cstdint>
#include <cstring>

#include "core/game_state.h"
#include "objects/stage_rules.h"
#include "platform/platform.h"
#include "world/stage_map.h"

constinit const InitialObjectTable object_table_initial = {
    {&stage1_initial_rows, &stage2_initial_rows, &stage3_initial_rows, &stage4_initial_rows}};

namespace {

constexpr double OBJECT_GRAVITY = 0.5;
constexpr int32_t SCREEN_BOTTOM_Y = 624;  // on a ladder, gravity runs only above this
constexpr int32_t SCREEN_MIDDLE_X = 416;  // climbers turn toward it, or away, at a ladder's end

const StageRules* const kStageRules[STAGE_COUNT] = {&stage1_rules, &stage2_rules, &stage3_rules,
                                                    &stage4_rules};

// The generator behind RandomBit: one linear congruential step from the seed.
constexpr uint32_t RANDOM_MULTIPLIER = 214013u;
constexpr uint32_t RANDOM_INCREMENT = 2531011u;

// Marks a record live, if it lies inside the table.
void MarkLive(StageObject (&records)[OBJECT_TABLE_SIZE], int32_t index) {
  if (index >= 0 && index < OBJECT_TABLE_SIZE) records[index].live = 1;
}

void RunTimetable(const Timetable& timetable, StageObject (&records)[OBJECT_TABLE_SIZE]) {
  const int32_t frame = game.stage_frame;
  if (frame <= 0) return;  // the first play frame of a life activates nothing
  if (frame == 1) {
    for (int32_t i = 0; i < timetable.setup_count; ++i) MarkLive(records, i);
    game.active_object_count = timetable.setup_count;
  }
  for (const SingleStep& step : timetable.single_steps) {
    if (frame == step.frame) {
      MarkLive(records, step.record);
      game.active_object_count = step.count;
    }
  }
  const bool periodic = timetable.period > 0 && frame % timetable.period == 0 &&
                        (timetable.last_frame == 0 || frame <= timetable.last_frame);
  if (periodic) {
    // The table holds a hundred records: a step past the last one marks
    // nothing, and the count stops at a hundred.
    const int32_t count = game.active_object_count;
    MarkLive(records, timetable.periodic_mark == MARK_BELOW_COUNT ? count - 1 : count);
    if (count < OBJECT_TABLE_SIZE) game.active_object_count = count + 1;
  }
}

void KindStep(const StageRules& rules, StageObject& object) {
  switch (object.kind) {
    case KIND_WALKER_LEFT:
      object.x -= 1;
      break;
    case KIND_WALKER_RIGHT:
      if (rules.walker_right_moves) object.x += 1;
      break;
    case KIND_CLIMBER:
      rules.climber_step(object);
      break;
    case KIND_DROPPER:
      if (rules.dropper_step != nullptr) rules.dropper_step(object);
      break;
    default:
      break;
  }
}

bool IsWalker(const StageObject& object) {
  return object.kind == KIND_WALKER_LEFT || object.kind == KIND_WALKER_RIGHT;
}

void ApplyBoundaries(const StageRules& rules, StageObject& object) {
  if (rules.edge_rule == EDGE_ANY_KIND_AT_LEFT) {
    if (object.x <= OBJECT_LEFT_EDGE_X) object.live = 0;
  } else if (IsWalker(object) &&
             (object.x <= OBJECT_LEFT_EDGE_X || object.x >= OBJECT_RIGHT_EDGE_X)) {
    object.live = 0;
  }
  if (object.kind != KIND_CLIMBER && object.kind != KIND_SPARE) return;
  for (const int32_t x : rules.reversal_x) {
    if (object.x != x) continue;
    if (object.dir == DIR_RIGHT) {
      object.dir = DIR_LEFT;
    } else if (object.dir == DIR_LEFT) {
      object.dir = DIR_RIGHT;
    }
  }
}

void Land(const StageRules& rules, StageObject& object) {
  if (!IsObjectFloor(TileAt(object.x + 8, object.y + 16))) return;
  if (rules.landing_exempts_dropper && object.kind == KIND_DROPPER) return;
  const bool snap = rules.landing == LANDING_ENDS_CLIMB || object.climb_down == 0;
  if (object.y % TILE_SIZE != 0 && snap) object.y = object.y / TILE_SIZE * TILE_SIZE;
  object.vy = 0.0;
  if (rules.landing == LANDING_ENDS_CLIMB) {
    object.climb_up = 0;
    object.climb_down = 0;
  }
}

void MoveVertically(StageObject& object) {
  object.y = static_cast<int32_t>(object.y - object.vy);  // truncated toward zero
}

void ApplyGravity(StageObject& object) {
  const bool falling_free =
      TileAt(object.x + 8, object.y + 16) == TILE_EMPTY && object.y < SCREEN_BOTTOM_Y;
  const bool off_ladder = object.climb_up == 0 && object.climb_down == 0;
  if (falling_free || off_ladder) object.vy -= OBJECT_GRAVITY;
}

bool MatchesTurnPoint(const TurnPoint& point, const StageObject& object) {
  return object.dir == point.dir && object.x == point.x && point.y.Contains(object.y);
}

}  // namespace

int RandomBit() {
  const uint32_t seed = static_cast<uint32_t>(GetCalendarSeconds());
  const uint32_t state = seed * RANDOM_MULTIPLIER + RANDOM_INCREMENT;
  const uint32_t value = (state >> 16) & 0x7FFFu;
  return static_cast<int>(value % 2);
}

void ClimberStep(StageObject& object, std::span<const TurnPoint> turn_points) {
  const int32_t x = object.x;

  // Going up: the first aligned frame at a ladder decides.
  if (IsObjectLadder(TileAt(x, object.y + 15)) && IsColumnAligned(x)) {
    if (object.climb_up == 0 && object.climb_down == 0) object.climb_up = RandomBit();
    if (object.climb_up == 1) {
      object.dir = DIR_NONE;
      object.y -= 1;
    }
  }

  // Starting down: passing over a ladder top with air in its own cell.
  if (TileAt(x, object.y + 16) == TILE_LADDER_TOP && TileAt(x, object.y) == TILE_EMPTY &&
      object.dir != DIR_NONE && IsColumnAligned(x)) {
    if (object.climb_down == 0) object.climb_down = RandomBit();
    if (object.climb_down == 1) {
      object.climb_up = 0;
      object.dir = DIR_NONE;
      object.y += 1;
    }
  }

  // Going down (so the first frame of a descent moves two pixels).
  if (object.climb_down == 1) {
    object.climb_up = 0;
    object.dir = DIR_NONE;
    object.y += 1;
  }

  // Top reached: turn toward the middle of the screen.
  if (object.climb_up == 1 && TileAt(x, object.y + 16) == TILE_LADDER_TOP &&
      TileAt(x, object.y) == TILE_EMPTY) {
    object.climb_up = 0;
    object.dir = x < SCREEN_MIDDLE_X ? DIR_RIGHT : DIR_LEFT;
  }

  // Bottom reached: turn away from the middle.
  if (object.climb_down == 1 && TileAt(x, object.y + 16) == TILE_WALL &&
      TileAt(x, object.y) == TILE_LADDER) {
    object.climb_down = 0;
    object.dir = x < SCREEN_MIDDLE_X ? DIR_LEFT : DIR_RIGHT;
  }

  for (const TurnPoint& point : turn_points) {
    if (MatchesTurnPoint(point, object)) {
      object.dir = point.new_dir;
      break;
    }
  }

  if (object.dir == DIR_RIGHT) {
    object.x += 1;
  } else if (object.dir == DIR_LEFT) {
    object.x -= 1;
  }
}

void RestoreStageObjects(ObjectTables& tables) {
  const int stage = game.stage_index;
  std::memcpy(tables[stage], object_table_initial[stage], sizeof(tables[stage]));
}

void UpdateObjects() {
  const int stage = game.stage_index;
  if (stage < 0 || stage >= STAGE_COUNT) return;
  const StageRules& rules = *kStageRules[stage];
  StageObject(&records)[OBJECT_TABLE_SIZE] = game.object_table[stage];

  RunTimetable(rules.timetable, records);

  for (int32_t i = 0; i < game.active_object_count; ++i) {
    StageObject& object = records[i];
    if (object.live != 1) continue;
    // A record switched off by its boundary rule still finishes this frame.
    KindStep(rules, object);
    ApplyBoundaries(rules, object);
    Land(rules, object);
    MoveVertically(object);
    ApplyGravity(object);
  }
}
