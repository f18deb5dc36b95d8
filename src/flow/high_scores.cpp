// The high-score table: a game's score put in its place, and the table a
// game starts with.
#include "core/game_state.h"
#include "flow/flow.h"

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
