// The stage intro, whose first frame puts the stage back to its start, and
// the stage clear.
#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "flow/render.h"
#include "flow/scenes.h"
#include "platform/platform.h"
#include "world/stage_map.h"

namespace {

constexpr int kClearSoundScene = 302;

void UpdateStageIntro() {
  if (game.scene_counter != 0) return;
  StartSound(assets.start_sound, PLAY_ONCE);
  StartStage();
}

void UpdateStageClear() {
  if (game.scene_counter == kClearSoundScene) {
    StopSound(assets.stage_music[game.current_music]);
    StartSound(assets.clear_sound, PLAY_ONCE);
  }
  // A figure facing either way is stood on the hut's floor; one on a ladder stays.
  if (game.player_pose != POSE_ON_LADDER) game.player_y = CurrentStage().clear_floor_y;
  if (game.scene_counter == SCENE_CLEAR_LAST) {
    game.score += game.bonus;
    game.active_object_count = 0;
    ++game.stage_index;
    game.stage_frame = 0;
    game.scene_counter = SCENE_RESTART;
    if (game.stage_index == STAGE_COUNT) game.scene_counter = SCENE_HIGH_SCORE;
  }
}

}  // namespace

// The intro runs 200 frames. The stage is put back to its start once, in the
// first: nothing else runs during the intro, so the start holds to its end.
void StageIntroFrame() {
  UpdateStageIntro();
  DrawStageIntro(game);
}

void StageClearFrame() {
  // The stage cleared stays in view up to the clear's last frame, in which
  // the run moves on to the next stage.
  const int stage = game.stage_index;
  const int object_count = game.active_object_count;
  UpdateStageClear();
  DrawStageClear(game, stage, object_count);
}
