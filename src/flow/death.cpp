// The death sequence: the field freezes, the figure spins, then lies down;
// after 300 frames a life is taken. And the game-over screen.
#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "flow/render.h"
#include "flow/scenes.h"
#include "platform/platform.h"

namespace {

constexpr int kDeathSoundFrame = 20;

void UpdateDeath() {
  const int frame = game.death_counter;
  if (frame == 0) {
    StopSound(assets.stage_music[game.current_music]);
    StartSound(assets.bomb_sound, PLAY_ONCE);
  }
  if (frame == kDeathSoundFrame) StartSound(assets.death_sound, PLAY_ONCE);
  if (frame == DEATH_LIFE_TAKEN_FRAME) {
    --game.lives;
    if (game.lives < 0) {
      InsertHighScore();
      game.scene_counter = SCENE_GAME_OVER;
    } else {
      game.scene_counter = SCENE_RESTART;  // the same stage's intro, next frame
    }
    game.death_counter = -1;
    game.player_dead = false;
  }
  ++game.death_counter;
}

}  // namespace

void DeathFrame() {
  const int frame = game.death_counter;  // the frame of the sequence drawn now
  UpdateDeath();
  DrawDeath(game, frame);
}

void GameOverFrame() {
  // The stage the run ended on stays in view in the frame that leaves it.
  const int stage = game.stage_index;
  if (GetKeyCount(KEY_X) == 1) ReturnToTitle();
  DrawGameOver(game, stage);
}
