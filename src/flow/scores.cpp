// The high-score table and the ending.
#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "flow/render.h"
#include "flow/scenes.h"
#include "platform/platform.h"

namespace {

void UpdateEnding() {
  if (!game.ending_music_started) {
    StartSound(assets.ending_sound, PLAY_ONCE);
    game.ending_music_started = true;
  }
  if (GetKeyCount(KEY_X) == 1) ReturnToTitle();  // the ending sound plays on
}

}  // namespace

void InsertHighScore() {
  int32_t* const table = game.high_scores;
  table[HIGH_SCORE_ROWS] = game.score;
  // The new score rises past every strictly smaller entry and stops below an
  // equal one; entry 5 ends with the smallest, which drops out.
  for (int i = 0; i < HIGH_SCORE_ROWS; ++i) {
    for (int j = HIGH_SCORE_ROWS; j >= i + 1; --j) {
      if (table[j - 1] < table[j]) {
        const int32_t swap = table[j - 1];
        table[j - 1] = table[j];
        table[j] = swap;
      }
    }
  }
}

void SetHighScores(const int32_t* scores) {
  for (int i = 0; i < HIGH_SCORE_ROWS; ++i) game.high_scores[i] = scores[i];
}

void EndingFrame() {
  UpdateEnding();
  DrawEnding(game);
}
