// Sets a stage's objects up as the stage intro does and steps them frame by
// frame, with the calendar clock pinned so that every ladder draw is known.
#pragma once

#include <cstdint>

#include "core/stage_object.h"

// Calendar seconds whose draw is 0 and 1.
inline constexpr int64_t kClockBitZero = 1700000000;
inline constexpr int64_t kClockBitOne = 1700000002;

// Program-start state, then stage `stage` with its records copied from the
// initial table and stage_frame 0, as at the first play frame.
void StartStageObjects(int stage, int64_t clock_seconds = kClockBitZero);

// Stage `stage` with every record dormant but record 0: a live climber at
// (x, y) heading `dir`, counted alone. stage_frame is past the set-up step.
void PlaceClimber(int stage, int x, int y, int dir, int64_t clock_seconds = kClockBitZero);

// Runs the objects' update of every play frame up to and including `frame`.
void RunThroughFrame(int frame);
// Runs `count` more play frames.
void RunFrames(int count);

// Record `index` of the current stage.
StageObject& Record(int index);

void SetClock(int64_t seconds);
