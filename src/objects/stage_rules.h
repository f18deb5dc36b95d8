// What the four stages' object units share: the shape of their tables (start
// rows, timetable, turn points) and the rules each stage plugs into the frame
// step of UpdateObjects.
#pragma once

#include <cstdint>
#include <span>

#include "core/stage_object.h"
#include "objects/objects.h"

// ---------------------------------------------------------------------------
// Start rows.

// Records first..last all start as this one (every other field 0). Records no
// range names are all zero: a dormant left walker at (0, 0).
struct RowRange {
  int32_t first;
  int32_t last;
  int32_t x;
  int32_t y;
  int32_t kind;
  int32_t dir;
};

// Spreads a stage's row ranges over its hundred records; a range outside the
// table or two ranges naming the same record stop the build.
consteval InitialRows ExpandRows(std::span<const RowRange> ranges) {
  InitialRows table{};
  bool named[OBJECT_TABLE_SIZE] = {};
  for (const RowRange& range : ranges) {
    if (range.first < 0 || range.last >= OBJECT_TABLE_SIZE || range.first > range.last) {
      throw "a row range must lie within records 0 to 99";
    }
    for (int32_t i = range.first; i <= range.last; ++i) {
      if (named[i]) throw "two row ranges name the same record";
      named[i] = true;
      StageObject& row = table.rows[i];
      row.x = range.x;
      row.y = range.y;
      row.kind = range.kind;
      row.dir = range.dir;
    }
  }
  return table;
}

// ---------------------------------------------------------------------------
// Timetable: which records become live at which stage_frame.

// At `frame`, `record` becomes live and active_object_count becomes `count`.
struct SingleStep {
  int32_t frame;
  int32_t record;
  int32_t count;
};

// Which record a periodic step marks live.
enum PeriodicMark {
  MARK_AT_COUNT,     // the record at index active_object_count
  MARK_BELOW_COUNT,  // the record at index active_object_count - 1 (stage 1)
};

struct Timetable {
  int32_t setup_count;                       // at frame 1: records 0..setup_count-1 go live
  std::span<const SingleStep> single_steps;  // in the order they are checked
  int32_t period;                            // periodic step at every positive multiple; 0 none
  int32_t last_frame;                        // no periodic step after this frame; 0 no end
  PeriodicMark periodic_mark;
};

// ---------------------------------------------------------------------------
// Turn points: where a wandering climber (stages 2 to 4) turns back.

// The heights at which a turn point applies: one or two y values, or any.
struct Heights {
  bool any;
  int32_t count;
  int32_t values[2];

  constexpr bool Contains(int32_t y) const {
    if (any) return true;
    for (int32_t i = 0; i < count; ++i) {
      if (values[i] == y) return true;
    }
    return false;
  }
};
inline constexpr Heights ANY_Y{true, 0, {0, 0}};
constexpr Heights AtY(int32_t y) {
  return {false, 1, {y, 0}};
}
constexpr Heights AtY(int32_t y1, int32_t y2) {
  return {false, 2, {y1, y2}};
}

// A climber moving `dir` with this exact x, at one of these heights, turns to
// `new_dir`. A stage's list is searched from the top; the first match wins.
struct TurnPoint {
  int32_t dir;
  int32_t x;
  Heights y;
  int32_t new_dir;
};

// ---------------------------------------------------------------------------
// A stage's rules for the frame step.

using ObjectStep = void (*)(StageObject& object);

// Which records the boundary rule switches off.
enum EdgeRule {
  EDGE_ANY_KIND_AT_LEFT,   // stage 1: any record with x <= 0
  EDGE_WALKERS_AT_EITHER,  // stages 2 to 4: walkers with x <= 0 or x >= 850
};
inline constexpr int32_t OBJECT_LEFT_EDGE_X = 0;
inline constexpr int32_t OBJECT_RIGHT_EDGE_X = 850;

// What the landing step does besides standing the object on its floor cell.
enum LandingForm {
  LANDING_ENDS_CLIMB,     // stage 1: snaps always and clears both climb flags
  LANDING_KEEPS_DESCENT,  // stages 2 to 4: no snap while climbing down; flags untouched
};

struct StageRules {
  Timetable timetable;
  bool walker_right_moves;  // KIND_WALKER_RIGHT walks right (not in stage 1)
  ObjectStep climber_step;  // the KIND_CLIMBER step
  ObjectStep dropper_step;  // the KIND_DROPPER step; nullptr where droppers have no rule
  EdgeRule edge_rule;
  std::span<const int32_t> reversal_x;  // a climber or spare with this x reverses dir
  bool landing_exempts_dropper;
  LandingForm landing;
};

// Each stage's rows and rules, in that stage's own unit.
extern const InitialRows stage1_initial_rows;
extern const InitialRows stage2_initial_rows;
extern const InitialRows stage3_initial_rows;
extern const InitialRows stage4_initial_rows;
extern const StageRules stage1_rules;
extern const StageRules stage2_rules;
extern const StageRules stage3_rules;
extern const StageRules stage4_rules;

// The climber step of stages 2 to 4: ladder draws, climbing, ends of climbs,
// the stage's turn points, then one pixel of walking.
void ClimberStep(StageObject& object, std::span<const TurnPoint> turn_points);

// Ladder decisions are taken only with the object's left edge on a column boundary.
constexpr bool IsColumnAligned(int32_t x) {
  return x % TILE_SIZE == 0;
}
