// The death sequence: the field freezes, the figure spins, then lies down;
// after 300 frames a life is taken. And the game-over screen.
#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "flow/scenes.h"
#include "platform/platform.h"
#include "world/render.h"

namespace {

constexpr int kDeathSoundFrame = 20;
constexpr int kSpinFrames = 160;  // four full turns, a quarter turn every 10 frames
constexpr int kLifeTakenFrame = 300;
constexpr int kQuarterTurnFrames = 10;

// The turns of the figure, in radians clockwise: pi/2, pi and 3pi/2 to the
// ten digits the game has always drawn them with.
constexpr double kQuarterTurn = 1.570796327;
constexpr double kHalfTurn = 3.141592654;
constexpr double kThreeQuarterTurn = 4.712388981;
// The picture's angle by quarter turn, starting at a quarter turn clockwise.
constexpr double kSpinAngles[4] = {kQuarterTurn, kHalfTurn, kThreeQuarterTurn, 0.0};

void UpdateDeath() {
  const int frame = game.death_counter;
  if (frame == 0) {
    StopSound(assets.stage_music[game.current_music]);
    StartSound(assets.bomb_sound, PLAY_ONCE);
  }
  if (frame == kDeathSoundFrame) StartSound(assets.death_sound, PLAY_ONCE);
  if (frame == kLifeTakenFrame) {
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

// Frame `frame` of the sequence: the frozen field and the figure spinning,
// then lying; in the frame the life is taken, no figure.
void DrawDeath(int frame) {
  DrawStageMap(game.stage_index);
  DrawObjects(game.stage_index, game.active_object_count);
  if (frame < kSpinFrames) {
    const double angle = kSpinAngles[(frame / kQuarterTurnFrames) % 4];
    DrawRotatedImage(game.player_x + 8, game.player_y + 16, 1.0, angle,
                     assets.player_images[PICTURE_HIT]);
  } else if (frame < kLifeTakenFrame) {
    DrawPlayerLying();
  }
}

// The screen of the stage the run ended on; its texts show the state after
// this frame's update (a fresh X has already reset the score).
void DrawGameOver(int stage) {
  DrawStageMap(stage);
  DrawPlayerLying();
  DrawImage(230, 250, assets.game_over_image, 0);
  DrawTextWithFont(320, 270, "GAME OVER", text_color, assets.font_18);
  DrawFormattedText(310, 330, text_color, assets.font_18, "SCORE = %d", game.score);
  DrawTextWithFont(550, 90, "PLESS 3 BUTTON", text_color, assets.font_18);
  DrawTextWithFont(340, 370, "HISCORE", text_color, assets.font_18);
  DrawHighScoreRows(330, 400, assets.font_14);
}

}  // namespace

// The figure lying, 8 pixels lower than its box's centre.
void DrawPlayerLying() {
  DrawRotatedImage(game.player_x + 8, game.player_y + 24, 1.0, kQuarterTurn,
                   assets.player_images[PICTURE_KNOCKED_OUT]);
}

void DeathFrame() {
  const int frame = game.death_counter;  // the frame of the sequence drawn now
  UpdateDeath();
  DrawDeath(frame);
}

void GameOverFrame() {
  // The stage the run ended on stays in view in the frame that leaves it.
  const int stage = game.stage_index;
  if (GetKeyCount(KEY_X) == 1) ReturnToTitle();
  DrawGameOver(stage);
}
