// Stage 3's objects: five climbers on separate floor pieces from the start,
// and an endless stream of droppers falling from the point of the wedge at the
// top middle, straight down through everything, one more every 80 frames.
#include <iterator>

#include "objects/objects.h"
#include "objects/stage_rules.h"

namespace {

// clang-format off
constexpr RowRange kInitialRows[] = {
    // first  last  x    y    kind           dir
    {  0,      0,    96, 336, KIND_CLIMBER,  DIR_LEFT},   // floor of map row 22, left part
    {  1,      1,   480, 336, KIND_CLIMBER,  DIR_RIGHT},  // floor of map row 22, middle part
    {  2,      2,   640,  64, KIND_CLIMBER,  DIR_LEFT},   // long floor of map row 5
    {  3,      3,   320,  32, KIND_DROPPER,  DIR_NONE},   // point of the top wedge
    {  4,      4,   208, 304, KIND_CLIMBER,  DIR_LEFT},   // floor of map row 20
    {  5,      5,   624, 416, KIND_CLIMBER,  DIR_LEFT},   // floor of map row 27, right part
    {  6,     99,   320,  32, KIND_DROPPER,  DIR_NONE},   // point of the top wedge
};
// clang-format on

// Records 0 to 5 at frame 1, then the next dropper every 80 frames.
constexpr Timetable kTimetable = {
    .setup_count = 6,
    .single_steps = {},
    .period = 80,
    .last_frame = 7520,  // marks record 99, the last of the table
    .periodic_mark = MARK_AT_COUNT,
};

// clang-format off
constexpr TurnPoint STAGE3_TURN_POINTS[] = {
    // moving     x    y              turns to        end of floor piece
    {DIR_LEFT,    32, ANY_Y,          DIR_RIGHT},  //  1 left ends at column 2
    {DIR_RIGHT,  128, ANY_Y,          DIR_LEFT},   //  2 right ends at column 8
    {DIR_RIGHT,  256, ANY_Y,          DIR_LEFT},   //  3 right ends at column 16
    {DIR_LEFT,   176, AtY(176, 304),  DIR_RIGHT},  //  4 left ends at column 11 (rows 12, 20)
    {DIR_LEFT,   160, AtY(416),       DIR_RIGHT},  //  5 row 27 at column 10
    {DIR_RIGHT,  784, AtY(64),        DIR_LEFT},   //  6 row 5, column 49
    {DIR_LEFT,   400, AtY(64),        DIR_RIGHT},  //  7 row 5, column 25
    {DIR_RIGHT,  496, AtY(160),       DIR_LEFT},   //  8 row 11, column 31
    {DIR_LEFT,   416, AtY(160),       DIR_RIGHT},  //  9 row 11, column 26
    {DIR_LEFT,   400, AtY(240),       DIR_RIGHT},  // 10 row 16, column 25
    {DIR_RIGHT,  496, AtY(240),       DIR_LEFT},   // 11 row 16, column 31
    {DIR_LEFT,   400, AtY(336),       DIR_RIGHT},  // 12 two-cell row-22 piece, column 25
    {DIR_RIGHT,  560, AtY(336),       DIR_LEFT},   // 13 row 22, columns 28 to 35
    {DIR_LEFT,   512, AtY(416),       DIR_RIGHT},  // 14 row 27, columns 32 to 35
    {DIR_RIGHT,  560, AtY(416),       DIR_LEFT},   // 15 the same piece
    {DIR_LEFT,   736, AtY(144),       DIR_RIGHT},  // 16 row 10, columns 46 to 49
    {DIR_RIGHT,  784, AtY(144),       DIR_LEFT},   // 17 the same piece
    {DIR_RIGHT,  656, AtY(320),       DIR_LEFT},   // 18 row 21, columns 38 to 41
    {DIR_LEFT,   608, AtY(320, 416),  DIR_RIGHT},  // 19 left ends at column 38 (rows 21, 27)
    {DIR_RIGHT,  720, AtY(416, 496),  DIR_LEFT},   // 20 right ends at column 45 (rows 27, 32)
    {DIR_LEFT,   656, AtY(496),       DIR_RIGHT},  // 21 row 32, columns 41 to 45
    {DIR_LEFT,   448, AtY(336),       DIR_RIGHT},  // 22 row 22, columns 28 to 35
    {DIR_RIGHT,  416, AtY(336),       DIR_LEFT},   // 23 two-cell row-22 piece, column 26
};
// clang-format on

// Below this a dropper is switched off (it is 104 frames after it started).
constexpr int32_t kDropperLastY = 652;
constexpr double kDropperSpeed = -6.0;  // 6 pixels down every frame

static_assert(std::size(STAGE3_TURN_POINTS) == 23);

void Stage3ClimberStep(StageObject& object) {
  ClimberStep(object, STAGE3_TURN_POINTS);
}

// Falls 6 pixels every frame through floors and ladders alike: the landing
// step passes droppers by, and gravity's 0.5 is undone here each frame.
void DropperStep(StageObject& object) {
  object.vy = kDropperSpeed;
  if (object.y >= kDropperLastY) object.live = 0;
}

}  // namespace

constinit const InitialRows stage3_initial_rows = ExpandRows(kInitialRows);

constinit const StageRules stage3_rules = {
    .timetable = kTimetable,
    .walker_right_moves = true,
    .climber_step = Stage3ClimberStep,
    .dropper_step = DropperStep,
    .edge_rule = EDGE_WALKERS_AT_EITHER,
    .reversal_x = {},
    .landing_exempts_dropper = true,
    .landing = LANDING_KEEPS_DESCENT,
};
