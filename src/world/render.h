// Drawing the playing field: the tiles, the objects, the hut, the figure and
// the item points. Every routine here only reads the state.
#pragma once

// The grid of `stage` (0 to 3), in that stage's wall pictures.
void DrawStageMap(int stage);
// The first `count` records of `stage`'s object table that are live.
void DrawObjects(int stage, int count);
// The current stage's hut.
void DrawGoal();
// The figure, by its pose, its jump and the keys held.
void DrawPlayerSprite();
// The points of the item taken last, where it was taken.
void DrawItemPopup();
