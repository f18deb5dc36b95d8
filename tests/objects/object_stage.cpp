/*
 * Puts the game into a known stage state for the object tests and advances it without drawing or
 * player input. A set-up call must come first, since stepping continues from the stage_frame it
 * leaves.
 */
#include "object_stage.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "world/shifting_floors.h"

namespace {

// A frame with no timetable step in any stage's set-up.
constexpr int kQuietFrame = 2;

}  // namespace

void SetClock(int64_t seconds) {
  SetScriptedClock(true, seconds);
}

void StartStageObjects(int stage, int64_t clock_seconds) {
  ResetGame();
  game.stage_index = stage;
  std::memcpy(game.object_table[stage], object_table_initial[stage],
              sizeof(game.object_table[stage]));
  game.stage_frame = 0;
  SetClock(clock_seconds);
}

void PlaceClimber(int stage, int x, int y, int dir, int64_t clock_seconds) {
  StartStageObjects(stage, clock_seconds);
  // Record() follows game.stage_index, so the stage must be started before this reference is
  // taken.
  StageObject& climber = Record(0);
  climber = StageObject{};
  climber.x = x;
  climber.y = y;
  climber.kind = KIND_CLIMBER;
  climber.live = 1;
  climber.dir = dir;
  game.active_object_count = 1;
  game.stage_frame = kQuietFrame;
}

void RunThroughFrame(int frame) {
  // stage_frame is the next frame to run, so a frame already passed runs nothing. From 2,
  // RunFrames(3) runs 2, 3 and 4 and leaves 5.
  while (game.stage_frame <= frame) {
    UpdateShiftingFloors();  // as the play frame does: stage 4's floors move first
    UpdateObjects();
    ++game.stage_frame;
  }
}

void RunFrames(int count) {
  RunThroughFrame(game.stage_frame + count - 1);
}

StageObject& Record(int index) {
  return game.object_table[game.stage_index][index];
}
