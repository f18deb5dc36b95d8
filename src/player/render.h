// Drawing the figure, in every scene that shows it, and the points it scores.
// Each routine is handed the state as const and only reads it.
#pragma once

#include "core/game_state.h"

// How a scene shows the figure.
enum FigureLook {
  FIGURE_IN_PLAY,   // by its pose, its jump and the keys held
  FIGURE_SPINNING,  // hit: a quarter turn every 10 frames of the death sequence
  FIGURE_LYING,     // knocked out, after the turns and on the game-over screen
  FIGURE_STANDING,  // at the open hut, facing its way; nothing while on a ladder
};

// The figure at (player_x, player_y) as `look`; the spinning figure's turn is
// that of frame `death_frame` of the death sequence.
void DrawFigure(const GameState& g, FigureLook look, int death_frame = 0);

// The "100" where the object jumped over stood, until the jump lands.
void DrawJumpOverPoints(const GameState& g);
// The points of the item taken last, where it was taken.
void DrawItemPopup(const GameState& g);
