// Stage 2's objects: six walkers that cross the stage in pairs from the
// ledges at the screen edges, and ten climbers that come out of the middle
// block and wander the ladders for the rest of the life.
#include <iterator>

#include "objects/objects.h"
#include "objects/stage_rules.h"

namespace {

// clang-format off
constexpr RowRange kInitialRows[] = {
    // first  last  x    y    kind                dir
    {  0,      0,   831,  64, KIND_WALKER_LEFT,   DIR_NONE},   // right ledge, map row 5
    {  1,      1,     0,  64, KIND_WALKER_RIGHT,  DIR_NONE},   // left ledge, map row 5
    {  2,      2,     0, 224, KIND_WALKER_RIGHT,  DIR_NONE},   // left ledge, map row 15
    {  3,      3,   831, 224, KIND_WALKER_LEFT,   DIR_NONE},   // right ledge, map row 15
    {  4,      4,   383, 336, KIND_CLIMBER,       DIR_LEFT},   // left side of the middle block
    {  5,      5,   449, 336, KIND_CLIMBER,       DIR_RIGHT},  // right side of the middle block
    {  6,      6,   383, 336, KIND_CLIMBER,       DIR_LEFT},
    {  7,      7,   449, 336, KIND_CLIMBER,       DIR_RIGHT},
    {  8,      8,   383, 336, KIND_CLIMBER,       DIR_LEFT},
    {  9,      9,     0, 384, KIND_WALKER_RIGHT,  DIR_NONE},   // left ledge, map row 25
    { 10,     10,   831, 384, KIND_WALKER_LEFT,   DIR_NONE},   // right ledge, map row 25
    { 11,     11,   449, 336, KIND_CLIMBER,       DIR_RIGHT},
    { 12,     12,   383, 336, KIND_CLIMBER,       DIR_LEFT},
    { 13,     13,   449, 336, KIND_CLIMBER,       DIR_RIGHT},
    { 14,     14,   383, 336, KIND_CLIMBER,       DIR_LEFT},
    { 15,     15,   449, 336, KIND_CLIMBER,       DIR_RIGHT},
    // records 16 to 99 are all zero
};

constexpr SingleStep kSingleSteps[] = {
    // frame  record  count
    {  100,   1,      2},
};

// Record 0 at frame 1, record 1 at frame 100, then one more every 200 frames
// up to frame 3,000 (which marks the all-zero record 16).
constexpr Timetable kTimetable = {
    .setup_count = 1,
    .single_steps = kSingleSteps,
    .period = 200,
    .last_frame = 3000,
    .periodic_mark = MARK_AT_COUNT,
};

constexpr TurnPoint STAGE2_TURN_POINTS[] = {
    // moving     x    y         turns to        what is there
    {DIR_RIGHT,  368, AtY(336), DIR_LEFT},   //  1 left face of the middle block
    {DIR_LEFT,   464, AtY(336), DIR_RIGHT},  //  2 right face of the middle block
    {DIR_RIGHT,  336, AtY(176), DIR_LEFT},   //  3 gap in the row-12 floor at column 22
    {DIR_LEFT,   496, AtY(176), DIR_RIGHT},  //  4 gap in the row-12 floor at column 30
    {DIR_RIGHT,  256, AtY(496), DIR_LEFT},   //  5 gap in the row-32 floor at column 17
    {DIR_LEFT,   576, AtY(496), DIR_RIGHT},  //  6 gap in the row-32 floor at column 35
};

// The long floors span x 64 to 767: climbers turn back one pixel inside either end.
constexpr int32_t kReversalX[] = {65, 751};
// clang-format on

static_assert(std::size(STAGE2_TURN_POINTS) == 6);

void Stage2ClimberStep(StageObject& object) {
  ClimberStep(object, STAGE2_TURN_POINTS);
}

}  // namespace

constinit const InitialRows stage2_initial_rows = ExpandRows(kInitialRows);

constinit const StageRules stage2_rules = {
    .timetable = kTimetable,
    .walker_right_moves = true,
    .climber_step = Stage2ClimberStep,
    .dropper_step = nullptr,
    .edge_rule = EDGE_WALKERS_AT_EITHER,
    .reversal_x = kReversalX,
    .landing_exempts_dropper = false,
    .landing = LANDING_KEEPS_DESCENT,
};
