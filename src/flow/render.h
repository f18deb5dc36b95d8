// Drawing the screens of the title and of a run. Each routine is handed the
// state as const and only reads it; the field comes from world/render.h, the
// figure from player/render.h.
#pragma once

#include "core/game_state.h"

// Whether the frames draw their pictures; they do unless this is turned off.
// A run whose pictures nobody sees and no trace lists (a replay that only
// wants its outcome) leaves them out: the draws only read the state, so the
// run itself is the same either way.
void SetPicturesDrawn(bool drawn);
// While the pictures are not drawn, the figure alone still is when `kept`:
// a ghost's run keeps where and how its figure was drawn, and nothing else.
void SetFigureKept(bool kept);

// The title picture or the instructions picture, as `shown`.
void DrawTitleScreen(TitlePhase shown);
// "STAGE n" on a black screen.
void DrawStageIntro(const GameState& g);
// The play field: the grid, the hut, the points, the figure, the objects.
void DrawPlay(const GameState& g, bool item_popup_shown);
// Frame `frame` of the death sequence: the frozen field and the figure
// spinning, then lying; in the frame the life is taken, no figure.
void DrawDeath(const GameState& g, int frame);
// The field of `stage`, frozen, with the hut open.
void DrawStageClear(const GameState& g, int stage, int object_count);
// The game-over board over the field of `stage`, with the score and the table.
void DrawGameOver(const GameState& g, int stage);
// The ending's texts, the score and the table.
void DrawEnding(const GameState& g);
// The score, stage, lives and bonus along the top.
void DrawHud(const GameState& g);
