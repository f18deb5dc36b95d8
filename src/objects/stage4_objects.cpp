// Stage 4's objects: six climbers, live together from the second play frame to
// the end of the stage, each walking one floor stretch at a time and taking
// the ladders up or down at random.
#include <iterator>

#include "objects/objects.h"
#include "objects/stage_rules.h"

namespace {

// clang-format off
constexpr RowRange kInitialRows[] = {
    // first  last  x    y    kind           dir
    {  0,      0,   272, 224, KIND_CLIMBER,  DIR_LEFT},   // floor row 15, stretch x 192..288
    {  1,      1,   368,  96, KIND_CLIMBER,  DIR_RIGHT},  // floor row 7, stretch x 320..416
    {  2,      2,   432, 208, KIND_CLIMBER,  DIR_LEFT},   // floor row 14, stretch x 400..496
    {  3,      3,   736, 112, KIND_CLIMBER,  DIR_RIGHT},  // floor row 8, stretch x 672..784
    {  4,      4,   752, 416, KIND_CLIMBER,  DIR_LEFT},   // floor row 27, stretch x 688..784
    {  5,      5,    64, 224, KIND_CLIMBER,  DIR_LEFT},   // floor row 15, stretch x 32..144
    // records 6 to 99 are all zero and never go live
};
// clang-format on

// All six at frame 1 and nothing after.
constexpr Timetable kTimetable = {
    .setup_count = 6,
    .single_steps = {},
    .period = 0,
    .last_frame = 0,
    .periodic_mark = MARK_AT_COUNT,
};

// clang-format off
constexpr TurnPoint STAGE4_TURN_POINTS[] = {
    // moving     x    y         turns to        object's cell
    {DIR_LEFT,    32, ANY_Y,     DIR_RIGHT},  //  1 any height
    {DIR_LEFT,   176, AtY(128),  DIR_RIGHT},  //  2 row 8, column 11
    {DIR_RIGHT,  224, AtY(128),  DIR_LEFT},   //  3 row 8, column 14
    {DIR_LEFT,   192, AtY(224),  DIR_RIGHT},  //  4 row 14, column 12
    {DIR_RIGHT,  288, AtY(224),  DIR_LEFT},   //  5 row 14, column 18
    {DIR_RIGHT,  416, AtY(96),   DIR_LEFT},   //  6 row 6, column 26
    {DIR_LEFT,   320, AtY(96),   DIR_RIGHT},  //  7 row 6, column 20
    {DIR_LEFT,   320, AtY(224),  DIR_RIGHT},  //  8 row 14, column 20
    {DIR_RIGHT,  352, AtY(224),  DIR_LEFT},   //  9 row 14, column 22
    {DIR_LEFT,   448, AtY(112),  DIR_RIGHT},  // 10 row 7, column 28
    {DIR_RIGHT,  496, AtY(112),  DIR_LEFT},   // 11 row 7, column 31
    {DIR_LEFT,   400, AtY(208),  DIR_RIGHT},  // 12 row 13, column 25
    {DIR_RIGHT,  496, AtY(208),  DIR_LEFT},   // 13 row 13, column 31
    {DIR_RIGHT,  416, AtY(336),  DIR_LEFT},   // 14 row 21, column 26
    {DIR_LEFT,   384, AtY(336),  DIR_RIGHT},  // 15 row 21, column 24
    {DIR_LEFT,   672, AtY(112),  DIR_RIGHT},  // 16 row 7, column 42
    {DIR_RIGHT,  784, AtY(112),  DIR_LEFT},   // 17 row 7, column 49
    {DIR_RIGHT,  784, AtY(208),  DIR_LEFT},   // 18 row 13, column 49
    {DIR_LEFT,   752, AtY(208),  DIR_RIGHT},  // 19 row 13, column 47
    {DIR_LEFT,   688, AtY(416),  DIR_RIGHT},  // 20 row 26, column 43
    {DIR_RIGHT,  784, AtY(416),  DIR_LEFT},   // 21 row 26, column 49
    {DIR_RIGHT,  784, AtY(320),  DIR_LEFT},   // 22 row 20, column 49
    {DIR_LEFT,   768, AtY(320),  DIR_RIGHT},  // 23 row 20, column 48
    {DIR_RIGHT,  720, AtY(528),  DIR_LEFT},   // 24 row 33, column 45
    {DIR_LEFT,   608, AtY(528),  DIR_RIGHT},  // 25 row 33, column 38
    {DIR_RIGHT,  272, AtY(512),  DIR_LEFT},   // 26 row 32, column 17
    {DIR_LEFT,   208, AtY(512),  DIR_RIGHT},  // 27 row 32, column 13
    {DIR_LEFT,   208, AtY(416),  DIR_RIGHT},  // 28 row 26, column 13
    {DIR_RIGHT,  256, AtY(416),  DIR_LEFT},   // 29 row 26, column 16
    {DIR_RIGHT,  272, AtY(320),  DIR_LEFT},   // 30 row 20, column 17
    {DIR_LEFT,   128, AtY(320),  DIR_RIGHT},  // 31 row 20, column 8
    {DIR_RIGHT,  144, AtY(224),  DIR_LEFT},   // 32 row 14, column 9
    {DIR_RIGHT,   48, AtY(384),  DIR_LEFT},   // 33 row 24, column 3
};

// A climber reaching x 800 turns back (none does with this map and these turn points).
constexpr int32_t kReversalX[] = {800};
// clang-format on

static_assert(std::size(STAGE4_TURN_POINTS) == 33);

void Stage4ClimberStep(StageObject& object) {
  ClimberStep(object, STAGE4_TURN_POINTS);
}

}  // namespace

constinit const InitialRows stage4_initial_rows = ExpandRows(kInitialRows);

constinit const StageRules stage4_rules = {
    .timetable = kTimetable,
    .walker_right_moves = true,
    .climber_step = Stage4ClimberStep,
    .dropper_step = nullptr,
    .edge_rule = EDGE_WALKERS_AT_EITHER,
    .reversal_x = kReversalX,
    .landing_exempts_dropper = true,
    .landing = LANDING_KEEPS_DESCENT,
};
