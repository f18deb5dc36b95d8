// Drawing the playing field: the tiles, the goal and its test, the objects,
// the figure and the item points.
#pragma once

void DrawStageMap();
void DrawObjects();
// Draws the goal; sets scene_counter to SCENE_CLEAR when the figure is on it.
void DrawGoalAndTest();
void DrawPlayerSprite();
void DrawItemPopup();
