// The stage objects: each stage's table of hazard records, its timetable and
// the movement rules shared by all stages.
#pragma once

#include "objects/stage_object.h"
#include "world/stage_map.h"

// The rows every stage attempt starts from.
extern const StageObject object_table_initial[STAGE_COUNT][OBJECT_TABLE_SIZE];

// Moves the current stage's objects by one play frame.
void UpdateObjects();

// 0 or 1, from a generator reseeded with the calendar second before every draw.
int RandomBit();
