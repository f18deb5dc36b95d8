// The stage objects: each stage's table of hazard records, its timetable and
// the movement rules shared by all stages.
#pragma once

#include "core/game_state.h"
#include "core/stage_object.h"
#include "world/stage_map.h"

// One stage's hundred start records.
struct InitialRows {
  StageObject rows[OBJECT_TABLE_SIZE];
};

// The rows every stage attempt starts from: object_table_initial[stage] is that
// stage's hundred records, as an array of OBJECT_TABLE_SIZE. Each stage's rows
// are written out in that stage's own unit.
struct InitialObjectTable {
  const InitialRows* stages[STAGE_COUNT];

  using StageRows = StageObject[OBJECT_TABLE_SIZE];
  constexpr const StageRows& operator[](int stage) const { return stages[stage]->rows; }
};
extern const InitialObjectTable object_table_initial;

// Moves the current stage's objects by one play frame.
void UpdateObjects();

// The reset of the object tables at the start of every attempt (an entry of
// the state list): the current stage's records back to its start rows.
void RestoreStageObjects(ObjectTables& tables);

// 0 or 1, from a generator reseeded with the calendar second before every draw.
int RandomBit();
