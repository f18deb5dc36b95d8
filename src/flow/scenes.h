// The scenes of a run, one frame each: the scene counter (flow/play.cpp)
// picks one per frame. Each makes its updates, then its draws.
#pragma once

void StageIntroFrame();  // scene_counter 0..199
void StageClearFrame();  // SCENE_CLEAR..SCENE_CLEAR_LAST
void DeathFrame();       // SCENE_DEATH
void GameOverFrame();    // SCENE_GAME_OVER
void EndingFrame();      // SCENE_ENDING

// The death sequence's frames: the figure spins four full turns, then lies
// until the life is taken.
inline constexpr int DEATH_SPIN_FRAMES = 160;
inline constexpr int DEATH_LIFE_TAKEN_FRAME = 300;
