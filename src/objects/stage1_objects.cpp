// Stage 1's objects: one walker that crosses the top floor toward the left
// edge, and a stream of climbers that rise out of the ground at the bottom
// left, work their way up floor by floor (never down) and leave at the left
// edge of the top floor.
#include "core/game_state.h"
#include "objects/objects.h"
#include "objects/stage_rules.h"
#include "world/stage_map.h"

namespace {

// clang-format off
constexpr RowRange kInitialRows[] = {
    // first  last  x    y    kind               dir
    {  0,      0,   831,  48, KIND_WALKER_LEFT,  DIR_NONE},  // ledge at the top right
    {  1,     29,    96, 624, KIND_CLIMBER,      DIR_NONE},  // in the entry ladder, below the screen
    // records 30 to 99 are all zero
};

// Walker and first climber at frame 1; then every 300 frames the record just
// below the count goes live (at frame 300 that is record 1 again).
constexpr Timetable kTimetable = {
    .setup_count = 2,
    .single_steps = {},
    .period = 300,
    .last_frame = 29700,  // marks record 99, the last; a record switched off stays off
    .periodic_mark = MARK_BELOW_COUNT,
};
// clang-format on

// The climbers' entry ladder: x, and the height below which they always climb it.
constexpr int32_t kEntryLadderX = 96;
constexpr int32_t kEntryLadderLowY = 496;

// Floors whose standing row (y / 16) ends in 1 go right, those ending in 6 go
// left; at the far end of each such floor a climber always takes the ladder.
constexpr int32_t kRowCycle = 10;
constexpr int32_t kRightGoingRow = 1;
constexpr int32_t kLeftGoingRow = 6;
constexpr int32_t kRightFloorLastLadderX = 672;  // and beyond
constexpr int32_t kLeftFloorLastLadderX = 112;   // and before

// The ascending climber: rolls along each floor in that floor's direction and
// climbs ladders by chance, always at the far end of a floor and at the entry.
void AscendingClimberStep(StageObject& object) {
  const int32_t row_class = object.y / TILE_SIZE % kRowCycle;

  if (IsObjectLadder(TileAt(object.x, object.y + 15)) && IsColumnAligned(object.x)) {
    object.dir = DIR_NONE;
    if (object.climb_up == 0) object.climb_up = RandomBit();
    if (object.y >= kEntryLadderLowY && object.x == kEntryLadderX) object.climb_up = 1;
    if ((row_class == kRightGoingRow && object.x >= kRightFloorLastLadderX) ||
        (row_class == kLeftGoingRow && object.x <= kLeftFloorLastLadderX)) {
      object.climb_up = 1;
    }
    if (object.climb_up == 1) object.y -= 1;
  }

  // Off the ladder, the floor gives the direction.
  if (object.climb_up == 0 && object.climb_down == 0) {
    if (row_class == kRightGoingRow) {
      object.dir = DIR_RIGHT;
    } else if (row_class == kLeftGoingRow) {
      object.dir = DIR_LEFT;
    }
  }

  if (object.dir == DIR_RIGHT) {
    object.x += 1;
  } else if (object.dir == DIR_LEFT) {
    object.x -= 1;
  }
}

}  // namespace

constinit const InitialRows stage1_initial_rows = ExpandRows(kInitialRows);

constinit const StageRules stage1_rules = {
    .timetable = kTimetable,
    .walker_right_moves = false,
    .climber_step = AscendingClimberStep,
    .dropper_step = nullptr,
    .edge_rule = EDGE_ANY_KIND_AT_LEFT,
    .reversal_x = {},
    .landing_exempts_dropper = false,
    .landing = LANDING_ENDS_CLIMB,
};
