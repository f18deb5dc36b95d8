// The state's three resets, made from the one list of the state: a field
// added to the list says there what each reset does with it.
#include "core/game_state.h"
#include "flow/flow.h"
#include "objects/objects.h"
#include "world/stage_map.h"

void ResetGame() {
#define RUNGS_AT_PROGRAM_START(name, type, start, run_ends, attempt_starts, trace) \
  ApplyReset(game.name, start);
  RUNGS_GAME_STATE(RUNGS_AT_PROGRAM_START)
#undef RUNGS_AT_PROGRAM_START
}

void ReturnToTitle() {
#define RUNGS_WHEN_RUN_ENDS(name, type, start, run_ends, attempt_starts, trace) \
  ApplyReset(game.name, run_ends);
  RUNGS_GAME_STATE(RUNGS_WHEN_RUN_ENDS)
#undef RUNGS_WHEN_RUN_ENDS
}

void StartStage() {
#define RUNGS_WHEN_ATTEMPT_STARTS(name, type, start, run_ends, attempt_starts, trace) \
  ApplyReset(game.name, attempt_starts);
  RUNGS_GAME_STATE(RUNGS_WHEN_ATTEMPT_STARTS)
#undef RUNGS_WHEN_ATTEMPT_STARTS
}
