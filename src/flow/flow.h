// The game's flow: the title screens before a run, and the run itself, whose
// scene counter sequences the stage intro, play, the death sequence, the
// stage clear, game over, the high-score table and the ending. Each scene's
// frame makes its updates first, then its draws, which only read the state.
#pragma once

#include <cstdint>

// The title and the instructions pictures; a fresh X press leaves each, and
// the second starts a run in the same frame.
void UpdateTitleScreens();

// One frame of a run; called by the frame loop while in_game is set.
void UpdatePlay();

// The state's resets, each made from the state list (core/game_state.h):
// everything as at program start; the return to the title at the end of a
// run; and the start of an attempt at a stage, made in the first frame of
// its intro.
void ResetGame();
void ReturnToTitle();
void StartStage();

// Enters the score into the high-score table.
void InsertHighScore();
// Sets the table's five scores, best first: the table a game starts with
// (the saved one, or a demo's).
void SetHighScores(const int32_t* scores);
