// Every piece of the game's state, in one list. The game is plain procedures
// over the one global `game`; the list below makes its fields, and from it the
// resets (flow/resets.cpp) and the trace (shell/trace.cpp) are made, so no
// field can be forgotten by either.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "core/grid.h"
#include "core/input.h"
#include "core/stage_object.h"

// Values of scene_counter (the run's sequencer).
inline constexpr int SCENE_INTRO_FRAMES = 200;  // 0..199 is the stage intro
inline constexpr int SCENE_PLAY = 200;
inline constexpr int SCENE_PLAYING = 201;
inline constexpr int SCENE_DEATH = 220;
inline constexpr int SCENE_HIGH_SCORE = 235;
inline constexpr int SCENE_ENDING = 236;
inline constexpr int SCENE_GAME_OVER = 240;
inline constexpr int SCENE_CLEAR = 300;
inline constexpr int SCENE_CLEAR_LAST = 550;
inline constexpr int SCENE_RESTART = -1;  // becomes 0 at the end of the frame

enum TitlePhase : int32_t {
  TITLE_PHASE_TITLE = 0,
  TITLE_PHASE_INSTRUCTIONS = 2,  // there is no phase 1
  TITLE_PHASE_STARTED = 3,
};

enum PlayerPose : int32_t {
  POSE_FACING_RIGHT = 0,
  POSE_FACING_LEFT = 1,
  POSE_ON_LADDER = 2,
};

inline constexpr int STARTING_LIVES = 3;
inline constexpr int HIGH_SCORE_ROWS = 5;

using HighScoreTable = int32_t[HIGH_SCORE_ROWS + 1];  // entry 5 takes the score being entered
using ObjectTables = StageObject[STAGE_COUNT][OBJECT_TABLE_SIZE];
using KeyCounts = int32_t[GAME_KEY_COUNT];  // in the order of GAME_KEYS

// The stage that every run starts at: 0, or the practice stage chosen on the
// command line. It is a setting of the program, not part of a run.
extern int first_stage_index;

// How a reset treats a field: KEEP leaves it alone, ZERO clears it; any
// other entry is a value to set, or a procedure that is handed the field.
struct Keep {};
inline constexpr Keep KEEP{};
struct Zero {};
inline constexpr Zero ZERO{};

// Whether the trace lists a field: TRACED scalars in the order of the list,
// TRACED_APART tables each in a form of its own after them.
enum TraceAs { TRACED, UNTRACED, TRACED_APART };

// The list. Columns: the field, its type, its value at program start, when a
// run ends (the return to the title), when an attempt starts (the first frame
// of a stage intro), and whether the trace lists it. The reset columns are
// read where the resets are made, with the stage records at hand.
// clang-format off
#define RUNGS_GAME_STATE(X)                                                                                                 \
  /* the title screens */                                                                                                   \
  X(title_phase,          TitlePhase,     TITLE_PHASE_TITLE,  TITLE_PHASE_TITLE,  KEEP,                      TRACED)        \
  X(in_game,              bool,           false,              false,              KEEP,                      TRACED)        \
  X(title_music_started,  bool,           false,              false,              KEEP,                      UNTRACED)      \
  X(title_music_playing,  bool,           false,              false,              KEEP,                      UNTRACED)      \
  /* the run */                                                                                                             \
  X(scene_counter,        int32_t,        0,                  SCENE_RESTART,      KEEP,                      TRACED)        \
  X(stage_index,          int32_t,        first_stage_index,  first_stage_index,  KEEP,                      TRACED)        \
  X(stage_frame,          int32_t,        0,                  KEEP,               0,                         TRACED)        \
  X(score,                int32_t,        0,                  0,                  KEEP,                      TRACED)        \
  X(lives,                int32_t,        STARTING_LIVES,     STARTING_LIVES,     KEEP,                      TRACED)        \
  X(bonus,                int32_t,        0,                  KEEP,               CurrentStage().bonus_start, TRACED)       \
  X(death_counter,        int32_t,        0,                  KEEP,               KEEP,                      TRACED)        \
  X(current_music,        int32_t,        0,                  KEEP,               KEEP,                      UNTRACED)      \
  X(ending_music_started, bool,           false,              false,              KEEP,                      UNTRACED)      \
  X(high_scores,          HighScoreTable, ZERO,               KEEP,               KEEP,                      TRACED_APART)  \
  /* the figure; at program start where stage 1 puts it */                                                                  \
  X(player_x,             int32_t,        32,                 KEEP,               CurrentStage().start_x,    TRACED)        \
  X(player_y,             int32_t,        80,                 KEEP,               CurrentStage().start_y,    TRACED)        \
  X(player_vy,            double,         0.0,                KEEP,               0.0,                       TRACED)        \
  X(jumping,              bool,           false,              KEEP,               KEEP,                      TRACED)        \
  X(climbing_up,          bool,           false,              KEEP,               KEEP,                      TRACED)        \
  X(climbing_down,        bool,           false,              KEEP,               KEEP,                      TRACED)        \
  X(player_pose,          PlayerPose,     POSE_FACING_RIGHT,  POSE_FACING_RIGHT,  POSE_FACING_RIGHT,         TRACED)        \
  X(player_dead,          bool,           false,              KEEP,               KEEP,                      TRACED)        \
  X(climb_frame,          int32_t,        0,                  KEEP,               KEEP,                      TRACED)        \
  X(jump_over_bonus,      bool,           false,              KEEP,               KEEP,                      TRACED)        \
  X(jump_over_x,          int32_t,        0,                  KEEP,               KEEP,                      UNTRACED)      \
  X(jump_over_y,          int32_t,        0,                  KEEP,               KEEP,                      UNTRACED)      \
  X(item_popup_frame,     int32_t,        0,                  KEEP,               0,                         TRACED)        \
  X(item_popup_value,     int32_t,        0,                  KEEP,               KEEP,                      UNTRACED)      \
  X(item_popup_x,         int32_t,        0,                  KEEP,               KEEP,                      UNTRACED)      \
  X(item_popup_y,         int32_t,        0,                  KEEP,               KEEP,                      UNTRACED)      \
  /* the stage objects and the stage grids */                                                                               \
  X(active_object_count,  int32_t,        0,                  KEEP,               KEEP,                      TRACED)        \
  X(object_table,         ObjectTables,   ZERO,               KEEP,               RestoreStageObjects,       TRACED_APART)  \
  X(stage_map,            StageMaps,      CopyLayouts,        KEEP,               RestoreStageMap,           TRACED_APART)  \
  /* the hold counters */                                                                                                   \
  X(pad_count,            KeyCounts,      ZERO,               KEEP,               KEEP,                      UNTRACED)      \
  X(raw_key_count,        KeyCounts,      ZERO,               KEEP,               KEEP,                      UNTRACED)      \
  X(key_count,            KeyCounts,      ZERO,               KEEP,               KEEP,                      TRACED_APART)
// clang-format on

struct GameState {
#define RUNGS_DECLARE_FIELD(name, type, start, run_ends, attempt_starts, trace) type name{};
  RUNGS_GAME_STATE(RUNGS_DECLARE_FIELD)
#undef RUNGS_DECLARE_FIELD
};

extern GameState game;

// One column's entry applied to a field.
template <class Field>
void ApplyReset(Field&, Keep) {}

template <class Field>
void ApplyReset(Field& field, Zero) {
  static_assert(std::is_trivially_copyable_v<Field>);
  std::memset(&field, 0, sizeof field);
}

template <class Field, class Value>
requires std::is_assignable_v<Field&, const Value&>
void ApplyReset(Field& field, const Value& value) {
  field = value;
}

template <class Field, class Procedure>
requires std::is_invocable_v<Procedure, Field&>
void ApplyReset(Field& field, Procedure procedure) {
  procedure(field);
}
