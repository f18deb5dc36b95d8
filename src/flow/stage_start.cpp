// The stage intro, which puts the stage back to its start, and the stage clear.
#include <cstring>

#include "flow/flow.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/game_state.h"
#include "world/render.h"

namespace {

constexpr int kClearSoundScene = 302;
constexpr int kLastStage = STAGE_COUNT - 1;

struct ClearSpot {
  int goal_x, goal_y;  // where the open goal is drawn
  int floor_y;         // where the figure is stood
};

// clang-format off
constexpr ClearSpot kClearSpots[STAGE_COUNT] = {
    // goal x  goal y  floor y
    {408,      560,    560},
    {408,      560,    560},
    {200,      560,    560},
    { 56,      544,    544},
};
// clang-format on

}  // namespace

void StartStage() {
  const int stage = game.stage_index;
  if (game.scene_counter == 0) StartSound(assets.start_sound, PLAY_ONCE, 1);
  game.player_x = player_start[stage].x;
  game.player_y = player_start[stage].y;
  if (stage == kLastStage) {
    std::memcpy(game.stage_map[kLastStage], stage4_map_initial.cells,
                sizeof(game.stage_map[kLastStage]));
  }
  std::memcpy(game.object_table[stage], object_table_initial[stage],
              sizeof(game.object_table[stage]));
  for (const ItemCell& item : item_cells) {
    game.stage_map[item.stage_index][item.row][item.column] = item.code;
  }
  game.stage_frame = 0;
  game.bonus = bonus_start[stage];
  game.player_pose = 0;
  game.player_vy = 0.0;
  game.item_popup_frame = 0;
  DrawFormattedText(340, 300, text_color, assets.font_22, "STAGE %d", stage + 1);
}

void UpdateStageClear() {
  const int stage = game.stage_index;
  if (game.scene_counter == kClearSoundScene) {
    StopSound(assets.stage_music[game.current_music]);
    StartSound(assets.clear_sound, PLAY_ONCE, 1);
  }
  DrawStageMap();
  DrawObjects();
  DrawImage(kClearSpots[stage].goal_x, kClearSpots[stage].goal_y,
            assets.object_images[OBJECT_IMAGE_GOAL_OPEN], 1);
  if (game.player_pose == 0 || game.player_pose == 1) {
    game.player_y = kClearSpots[stage].floor_y;
    DrawImage(game.player_x, game.player_y, assets.player_images[game.player_pose], 1);
  }
  DrawObjects();
  if (game.scene_counter == SCENE_CLEAR_LAST) {
    game.score += game.bonus;
    game.active_object_count = 0;
    ++game.stage_index;
    game.stage_frame = 0;
    game.scene_counter = SCENE_RESTART;
    if (game.stage_index == STAGE_COUNT) game.scene_counter = SCENE_HIGH_SCORE;
  }
}
