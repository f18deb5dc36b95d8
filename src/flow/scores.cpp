// The high-score table (kept only while the program runs) and the ending.
#include "flow/flow.h"
#include "platform/platform.h"
#include "shell/assets.h"
#include "shell/game_state.h"
#include "shell/input.h"

namespace {

constexpr int kRowSpacing = 30;

}  // namespace

void InsertHighScore() {
  int* const table = game.high_scores;
  table[HIGH_SCORE_ROWS] = game.score;
  // The new score rises past every strictly smaller entry and stops below an
  // equal one; entry 5 ends with the smallest, which drops out.
  for (int i = 0; i < HIGH_SCORE_ROWS; ++i) {
    for (int j = HIGH_SCORE_ROWS; j >= i + 1; --j) {
      if (table[j - 1] < table[j]) {
        const int swap = table[j - 1];
        table[j - 1] = table[j];
        table[j] = swap;
      }
    }
  }
}

int ZeroPaddingIndex(int value) {
  if (value == 0) return 0;
  if (value >= 1 && value <= 999) return 1;
  if (value >= 1000 && value <= 9999) return 2;
  if (value >= 10000 && value <= 99999) return 3;
  if (value >= 100000) return 4;
  return -1;
}

void DrawHighScoreRows(int x, int first_y, int font) {
  static constexpr const char* kFormats[] = {"%d  00000%d", "%d  000%d", "%d  00%d", "%d  0%d",
                                             "%d  %d"};
  for (int i = 0; i < HIGH_SCORE_ROWS; ++i) {
    const int value = game.high_scores[i];
    const int padding = ZeroPaddingIndex(value);
    if (padding < 0) continue;  // a negative entry is not drawn
    DrawFormattedText(x, first_y + kRowSpacing * i, text_color, font, kFormats[padding], i + 1,
                      value);
  }
}

void ReturnToTitle() {
  game.title_phase = 0;
  game.in_game = 0;
  game.score = 0;
  game.scene_counter = SCENE_RESTART;
  game.lives = 3;
  game.stage_index = first_stage_index;
  game.player_pose = 0;
  game.ending_music_started = 0;
  game.title_music_started = 0;
  game.title_music_playing = 0;
}

void UpdateEnding() {
  if (game.ending_music_started == 0) {
    StartSound(assets.ending_sound, PLAY_ONCE, 1);
    game.ending_music_started = 1;
  }
  if (GetKeyCount(KEY_X) == 1) ReturnToTitle();  // the ending sound plays on
  DrawTextWithFont(240, 160, "GAME CLEAR!!", text_color, assets.font_30, 0, 0);
  DrawFormattedText(280, 240, text_color, assets.font_22, "SCORE = %d", game.score);
  DrawFormattedText(320, 300, text_color, assets.font_22, "HISCORE");
  DrawTextWithFont(130, 500, "THANK YOU FOR PLAYING", text_color, assets.font_30, 0, 0);
  DrawTextWithFont(550, 570, "PLESS 3 BUTTON", text_color, assets.font_18, 0, 0);
  DrawHighScoreRows(330, 330, assets.font_18);
}
