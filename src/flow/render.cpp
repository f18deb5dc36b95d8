#include "flow/render.h"

#include "core/assets.h"
#include "flow/scenes.h"
#include "platform/platform.h"
#include "player/render.h"
#include "world/render.h"
#include "world/stage_map.h"

namespace {

constexpr int kRowSpacing = 30;

bool pictures_drawn = true;  // see SetPicturesDrawn
bool figure_kept = false;    // see SetFigureKept

// Scores show as six digits with leading zeros (every score is a multiple of
// 100): the zeros written before `value`, from "00000" for 0 to none from
// 100000 on; nullptr for a negative value, which is not drawn at all.
const char* ScoreZeros(int value) {
  if (value == 0) return "00000";
  if (value >= 1 && value <= 999) return "000";
  if (value >= 1000 && value <= 9999) return "00";
  if (value >= 10000 && value <= 99999) return "0";
  if (value >= 100000) return "";
  return nullptr;
}

// The five rows of the high-score table from (x, first_y), one every 30 pixels.
void DrawHighScoreRows(const GameState& g, int x, int first_y, int font) {
  for (int i = 0; i < HIGH_SCORE_ROWS; ++i) {
    const int value = g.high_scores[i];
    const char* zeros = ScoreZeros(value);
    if (!zeros) continue;  // a negative entry is not drawn
    DrawFormattedText(x, first_y + kRowSpacing * i, text_color, font, "%d  %s%d", i + 1, zeros,
                      value);
  }
}

}  // namespace

void SetPicturesDrawn(bool drawn) {
  pictures_drawn = drawn;
}

void SetFigureKept(bool kept) {
  figure_kept = kept;
}

void DrawTitleScreen(TitlePhase shown) {
  if (!pictures_drawn) return;
  if (shown == TITLE_PHASE_TITLE) {
    DrawImage(96, 72, assets.title_image, 1);
    DrawTextWithFont(300, 410, "PLESS 3 BUTTON", text_color, assets.font_18);
  } else if (shown == TITLE_PHASE_INSTRUCTIONS) {
    DrawImage(0, 0, assets.instructions_image, 1);
  }
}

void DrawStageIntro(const GameState& g) {
  if (!pictures_drawn) return;
  DrawFormattedText(340, 300, text_color, assets.font_22, "STAGE %d", g.stage_index + 1);
}

void DrawPlay(const GameState& g, bool item_popup_shown) {
  if (!pictures_drawn) {
    if (figure_kept) DrawFigure(g, FIGURE_IN_PLAY);
    return;
  }
  DrawStageMap(g, g.stage_index);
  DrawGoal(g);
  DrawJumpOverPoints(g);
  if (item_popup_shown) DrawItemPopup(g);
  DrawFigure(g, FIGURE_IN_PLAY);
  DrawObjects(g, g.stage_index, g.active_object_count);
}

void DrawDeath(const GameState& g, int frame) {
  if (pictures_drawn) {
    DrawStageMap(g, g.stage_index);
    DrawObjects(g, g.stage_index, g.active_object_count);
  } else if (!figure_kept) {
    return;
  }
  if (frame < DEATH_SPIN_FRAMES) {
    DrawFigure(g, FIGURE_SPINNING, frame);
  } else if (frame < DEATH_LIFE_TAKEN_FRAME) {
    DrawFigure(g, FIGURE_LYING);
  }
}

// The objects are drawn under the hut and the figure, and then once more over
// them.
void DrawStageClear(const GameState& g, int stage, int object_count) {
  if (!pictures_drawn) {
    if (figure_kept) DrawFigure(g, FIGURE_STANDING);
    return;
  }
  const StageRecord& record = StageRecordOf(stage);
  DrawStageMap(g, stage);
  DrawObjects(g, stage, object_count);
  DrawImage(record.clear_goal_x, record.clear_goal_y, assets.object_images[OBJECT_IMAGE_GOAL_OPEN],
            1);
  DrawFigure(g, FIGURE_STANDING);
  DrawObjects(g, stage, object_count);
}

// Its texts show the state after this frame's update (a fresh X has already
// reset the score).
void DrawGameOver(const GameState& g, int stage) {
  if (!pictures_drawn) {
    if (figure_kept) DrawFigure(g, FIGURE_LYING);
    return;
  }
  DrawStageMap(g, stage);
  DrawFigure(g, FIGURE_LYING);
  DrawImage(230, 250, assets.game_over_image, 0);
  DrawTextWithFont(320, 270, "GAME OVER", text_color, assets.font_18);
  DrawFormattedText(310, 330, text_color, assets.font_18, "SCORE = %d", g.score);
  DrawTextWithFont(550, 90, "PLESS 3 BUTTON", text_color, assets.font_18);
  DrawTextWithFont(340, 370, "HISCORE", text_color, assets.font_18);
  DrawHighScoreRows(g, 330, 400, assets.font_14);
}

void DrawEnding(const GameState& g) {
  if (!pictures_drawn) return;
  DrawTextWithFont(240, 160, "GAME CLEAR!!", text_color, assets.font_30);
  DrawFormattedText(280, 240, text_color, assets.font_22, "SCORE = %d", g.score);
  DrawFormattedText(320, 300, text_color, assets.font_22, "HISCORE");
  DrawTextWithFont(130, 500, "THANK YOU FOR PLAYING", text_color, assets.font_30);
  DrawTextWithFont(550, 570, "PLESS 3 BUTTON", text_color, assets.font_18);
  DrawHighScoreRows(g, 330, 330, assets.font_18);
}

void DrawHud(const GameState& g) {
  if (!pictures_drawn) return;
  if (const char* zeros = ScoreZeros(g.score)) {  // a negative score is not shown
    DrawFormattedText(10, 10, text_color, assets.font_14, "SCORE = %s%d", zeros, g.score);
  }
  DrawFormattedText(350, 10, text_color, assets.font_14, "STAGE = %d", g.stage_index + 1);
  DrawFormattedText(600, 10, text_color, assets.font_14, "LIFE = %d", g.lives);
  DrawFormattedText(600, 25, text_color, assets.font_14, "BONUS = %d", g.bonus);
}
