/*
 * Owns the global state; ResetGame clears it before setting maps and stage.
 */
#include "shell/game_state.h"

GameState game;
int first_stage_index = 0;

void ResetGame() {
  game = GameState{};
  ResetStageMaps();
  game.stage_index = first_stage_index;
}
