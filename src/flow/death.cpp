// The death sequence: the field freezes, the figure spins, then lies down;
// after 300 frames a life is taken. And the game-over screen.
#include "flow/flow.h"
#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/game_state.h"
#include "shell/input.h"
#include "world/render.h"

namespace {

constexpr int kDeathSoundFrame = 20;
constexpr int kSpinFrames = 160;  // four full turns, a quarter turn every 10 frames
constexpr int kLifeTakenFrame = 300;
constexpr int kQuarterTurnFrames = 10;
constexpr double kQuarterTurn = 1.570796327;

// The picture's angle by quarter turn, starting at a quarter turn clockwise.
constexpr double kSpinAngles[4] = {1.570796327, 3.141592654, 4.712388981, 0.0};

constexpr int kHitImage = 10;
constexpr int kKnockedOutImage = 11;

// The figure lying, 8 pixels lower than its box's centre.
void DrawPlayerLying() {
  DrawRotatedImage(game.player_x + 8, game.player_y + 24, 1.0, kQuarterTurn,
                   assets.player_images[kKnockedOutImage], 1, 0);
}

}  // namespace

void UpdateDeath() {
  const int frame = game.death_counter;
  if (frame == 0) {
    StopSound(assets.stage_music[game.current_music]);
    StartSound(assets.bomb_sound, PLAY_ONCE, 1);
  }
  if (frame == kDeathSoundFrame) StartSound(assets.death_sound, PLAY_ONCE, 1);
  DrawStageMap();
  DrawObjects();
  if (frame < kSpinFrames) {
    const double angle = kSpinAngles[(frame / kQuarterTurnFrames) % 4];
    DrawRotatedImage(game.player_x + 8, game.player_y + 16, 1.0, angle,
                     assets.player_images[kHitImage], 1, 0);
  } else if (frame < kLifeTakenFrame) {
    DrawPlayerLying();
  } else if (frame == kLifeTakenFrame) {
    --game.lives;
    if (game.lives < 0) {
      InsertHighScore();
      game.scene_counter = SCENE_GAME_OVER;
    } else {
      game.scene_counter = SCENE_RESTART;  // the same stage's intro, next frame
    }
    game.death_counter = -1;
    game.player_dead = 0;
  }
  ++game.death_counter;
}

void UpdateGameOver() {
  DrawStageMap();
  if (GetKeyCount(KEY_X) == 1) ReturnToTitle();
  DrawPlayerLying();
  DrawImage(230, 250, assets.game_over_image, 0);
  DrawTextWithFont(320, 270, "GAME OVER", text_color, assets.font_18, 0, 0);
  DrawFormattedText(310, 330, text_color, assets.font_18, "SCORE = %d", game.score);
  DrawTextWithFont(550, 90, "PLESS 3 BUTTON", text_color, assets.font_18, 0, 0);
  DrawTextWithFont(340, 370, "HISCORE", text_color, assets.font_18, 0, 0);
  DrawHighScoreRows(330, 400, assets.font_14);
}
