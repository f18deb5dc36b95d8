/*
 * Defines the single global state and the starting stage, 0 unless changed.
 */
#include "core/game_state.h"

GameState game;
int first_stage_index = 0;
