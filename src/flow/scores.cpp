// The high-score table (kept only while the program runs) and the ending.
#include <iterator>

#include "core/assets.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "flow/scenes.h"
#include "platform/platform.h"

namespace {

constexpr int kRowSpacing = 30;

void UpdateEnding() {
  if (!game.ending_music_started) {
    StartSound(assets.ending_sound, PLAY_ONCE);
    game.ending_music_started = true;
  }
  if (GetKeyCount(KEY_X) == 1) ReturnToTitle();  // the ending sound plays on
}

void DrawEnding() {
  DrawTextWithFont(240, 160, "GAME CLEAR!!", text_color, assets.font_30);
  DrawFormattedText(280, 240, text_color, assets.font_22, "SCORE = %d", game.score);
  DrawFormattedText(320, 300, text_color, assets.font_22, "HISCORE");
  DrawTextWithFont(130, 500, "THANK YOU FOR PLAYING", text_color, assets.font_30);
  DrawTextWithFont(550, 570, "PLESS 3 BUTTON", text_color, assets.font_18);
  DrawHighScoreRows(330, 330, assets.font_18);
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

const char* ScoreZeros(int value) {
  if (value == 0) return "00000";
  if (value >= 1 && value <= 999) return "000";
  if (value >= 1000 && value <= 9999) return "00";
  if (value >= 10000 && value <= 99999) return "0";
  if (value >= 100000) return "";
  return nullptr;
}

void DrawHighScoreRows(int x, int first_y, int font) {
  for (int i = 0; i < HIGH_SCORE_ROWS; ++i) {
    const int value = game.high_scores[i];
    const char* zeros = ScoreZeros(value);
    if (!zeros) continue;  // a negative entry is not drawn
    DrawFormattedText(x, first_y + kRowSpacing * i, text_color, font, "%d  %s%d", i + 1, zeros,
                      value);
  }
}

void EndingFrame() {
  UpdateEnding();
  DrawEnding();
}
