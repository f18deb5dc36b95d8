// The stage intro, whose first frame puts the stage back to its start, and
// the stage clear.
#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "flow/scenes.h"
#include "platform/platform.h"
#include "world/render.h"
#include "world/stage_map.h"

namespace {

constexpr int kClearSoundScene = 302;

void UpdateStageIntro() {
  if (game.scene_counter != 0) return;
  StartSound(assets.start_sound, PLAY_ONCE);
  StartStage();
}

void DrawStageIntro() {
  DrawFormattedText(340, 300, text_color, assets.font_22, "STAGE %d", game.stage_index + 1);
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

// The field of `stage`, frozen, with the hut open. The objects are drawn
// under the hut and the figure, and then once more over them.
void DrawStageClear(int stage, int object_count) {
  const StageRecord& record = StageRecordOf(stage);
  DrawStageMap(stage);
  DrawObjects(stage, object_count);
  DrawImage(record.clear_goal_x, record.clear_goal_y, assets.object_images[OBJECT_IMAGE_GOAL_OPEN],
            1);
  if (game.player_pose != POSE_ON_LADDER) {
    const PlayerPicture standing =
        game.player_pose == POSE_FACING_RIGHT ? PICTURE_STANDING_RIGHT : PICTURE_STANDING_LEFT;
    DrawImage(game.player_x, game.player_y, assets.player_images[standing], 1);
  }
  DrawObjects(stage, object_count);
}

}  // namespace

// The intro runs 200 frames. The stage is put back to its start once, in the
// first: nothing else runs during the intro, so the start holds to its end.
void StageIntroFrame() {
  UpdateStageIntro();
  DrawStageIntro();
}

void StageClearFrame() {
  // The stage cleared stays in view up to the clear's last frame, in which
  // the run moves on to the next stage.
  const int stage = game.stage_index;
  const int object_count = game.active_object_count;
  UpdateStageClear();
  DrawStageClear(stage, object_count);
}
