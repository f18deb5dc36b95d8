#include "player/render.h"

#include "core/assets.h"
#include "core/input.h"
#include "platform/platform.h"
#include "player/contact.h"

namespace {

// A walking picture lasts 10 counts of the key's hold count, a cycle 40.
constexpr int kWalkCycleCounts = 40;
constexpr int kWalkPictureCounts = 10;

// clang-format off
constexpr PlayerPicture kWalkingLeft[4] = {
    PICTURE_WALKING_LEFT_1, PICTURE_STANDING_LEFT, PICTURE_WALKING_LEFT_2, PICTURE_STANDING_LEFT};
constexpr PlayerPicture kWalkingRight[4] = {
    PICTURE_WALKING_RIGHT_1, PICTURE_STANDING_RIGHT, PICTURE_WALKING_RIGHT_2, PICTURE_STANDING_RIGHT};
// clang-format on

// The turns of the figure, in radians clockwise: pi/2, pi and 3pi/2 to the
// ten digits the game has always drawn them with.
constexpr double kQuarterTurn = 1.570796327;
constexpr double kHalfTurn = 3.141592654;
constexpr double kThreeQuarterTurn = 4.712388981;
// The spinning picture's angle by quarter turn, starting at a quarter turn
// clockwise; each lasts this many frames.
constexpr double kSpinAngles[4] = {kQuarterTurn, kHalfTurn, kThreeQuarterTurn, 0.0};
constexpr int kQuarterTurnFrames = 10;

// Which quarter of the walking cycle a hold count is in.
int WalkPhase(int count) {
  return (count % kWalkCycleCounts) / kWalkPictureCounts;
}

void DrawPicture(const GameState& g, PlayerPicture picture) {
  DrawImage(g.player_x, g.player_y, assets.player_images[picture], 1);
}

// Turned pictures turn about the box's centre, (x + 8, y + 16), and a
// picture lying lower by `drop` pixels.
void DrawTurnedPicture(const GameState& g, PlayerPicture picture, double angle, int drop) {
  DrawRotatedImage(g.player_x + 8, g.player_y + 16 + drop, 1.0, angle,
                   assets.player_images[picture]);
}

// In play: standing, walking, jumping or climbing. Standing still and walking
// can both be drawn in one frame, the walking picture over the standing one.
void DrawInPlay(const GameState& g) {
  const int left = GetKeyCount(g, KEY_LEFT);
  const int right = GetKeyCount(g, KEY_RIGHT);

  if (g.jumping) {
    if (g.player_pose == POSE_FACING_RIGHT) DrawPicture(g, PICTURE_JUMPING_RIGHT);
    if (g.player_pose == POSE_FACING_LEFT) DrawPicture(g, PICTURE_JUMPING_LEFT);
    return;
  }

  if (right == 0 && g.player_pose == POSE_FACING_RIGHT) {
    DrawPicture(g, PICTURE_STANDING_RIGHT);
  } else if (left == 0 && g.player_pose == POSE_FACING_LEFT) {
    DrawPicture(g, PICTURE_STANDING_LEFT);
  }

  if (!g.climbing_up && !g.climbing_down) {
    if (left != 0) {
      DrawPicture(g, kWalkingLeft[WalkPhase(left)]);
    } else if (right != 0) {
      DrawPicture(g, kWalkingRight[WalkPhase(right)]);
    }
  } else if (g.player_pose == POSE_ON_LADDER) {
    if (g.climb_frame == 1) DrawPicture(g, PICTURE_CLIMBING_1);
    if (g.climb_frame == 2) DrawPicture(g, PICTURE_CLIMBING_2);
  }
}

}  // namespace

void DrawFigure(const GameState& g, FigureLook look, int death_frame) {
  switch (look) {
    case FIGURE_IN_PLAY:
      DrawInPlay(g);
      break;
    case FIGURE_SPINNING:
      DrawTurnedPicture(g, PICTURE_HIT, kSpinAngles[(death_frame / kQuarterTurnFrames) % 4], 0);
      break;
    case FIGURE_LYING:
      DrawTurnedPicture(g, PICTURE_KNOCKED_OUT, kQuarterTurn, 8);
      break;
    case FIGURE_STANDING:
      if (g.player_pose == POSE_ON_LADDER) break;
      DrawPicture(
          g, g.player_pose == POSE_FACING_RIGHT ? PICTURE_STANDING_RIGHT : PICTURE_STANDING_LEFT);
      break;
  }
}

void DrawJumpOverPoints(const GameState& g) {
  if (!g.jump_over_bonus) return;
  DrawFormattedText(g.jump_over_x, g.jump_over_y, text_color, assets.font_9, "%d",
                    JUMP_OVER_POINTS);
}

void DrawItemPopup(const GameState& g) {
  DrawFormattedText(g.item_popup_x, g.item_popup_y, text_color, assets.font_9, "%d",
                    g.item_popup_value * ITEM_POINTS);
}
