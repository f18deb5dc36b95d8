// Drawing the playing field: the tiles, the objects and the hut. Each routine
// is handed the state as const and only reads it.
#pragma once

#include "core/game_state.h"

// The grid of `stage` (0 to 3), in that stage's wall pictures.
void DrawStageMap(const GameState& g, int stage);
// The first `count` records of `stage`'s object table that are live.
void DrawObjects(const GameState& g, int stage, int count);
// The current stage's hut.
void DrawGoal(const GameState& g);
