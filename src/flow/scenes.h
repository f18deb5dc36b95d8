// The scenes of a run, one frame each: the scene counter (flow/play.cpp)
// picks one per frame. Each makes its updates, then its draws.
#pragma once

void StageIntroFrame();  // scene_counter 0..199
void StageClearFrame();  // SCENE_CLEAR..SCENE_CLEAR_LAST
void DeathFrame();       // SCENE_DEATH
void GameOverFrame();    // SCENE_GAME_OVER
void EndingFrame();      // SCENE_ENDING

// Scores show as six digits with leading zeros (every score is a multiple of
// 100): the zeros written before `value`, from "00000" for 0 to none from
// 100000 on; nullptr for a negative value, which is not drawn at all.
const char* ScoreZeros(int value);

// The figure lying where the death sequence left it.
void DrawPlayerLying();
