// The run: the scene counter's dispatch, the play frame and the HUD, the
// stage intro and clear, the death sequence and game over, the scores and the
// ending.
#pragma once

// One frame of a run; called by the frame loop while in_game is 1.
void UpdatePlay();
void DrawHud();

// Stage intro (scene_counter 0..199) and stage clear (301..550).
void StartStage();
void UpdateStageClear();

// Death sequence (SCENE_DEATH) and game-over screen (SCENE_GAME_OVER).
void UpdateDeath();
void UpdateGameOver();

// High-score table and ending screen (SCENE_HIGH_SCORE, SCENE_ENDING).
void InsertHighScore();
void UpdateEnding();
// Draws the five table rows from (x, first_y), one every 30 pixels.
void DrawHighScoreRows(int x, int first_y, int font);
// Scores show as six digits with leading zeros (every score is a multiple of
// 100): which of the five zero paddings `value` takes, from "00000" for 0 to
// none from 100000 on; -1 for a negative value, which is not drawn at all.
int ZeroPaddingIndex(int value);

// Ends the run and returns to the title (a fresh X on game over or ending).
void ReturnToTitle();
