// Every piece of the game's state, in one place. The game is plain procedures
// over this one global; ResetGame() puts all of it back to program start, and
// the trace writer and the tests read it from here.
#pragma once

#include <cstdint>

#include "objects/stage_object.h"
#include "world/stage_map.h"

// Values of scene_counter (the run's sequencer).
inline constexpr int SCENE_INTRO_FRAMES = 200;  // 0..199 is the stage intro
inline constexpr int SCENE_PLAY = 200;
inline constexpr int SCENE_PLAYING = 201;
inline constexpr int SCENE_DEATH = 220;
inline constexpr int SCENE_HIGH_SCORE = 235;
inline constexpr int SCENE_ENDING = 236;
inline constexpr int SCENE_GAME_OVER = 240;
inline constexpr int SCENE_CLEAR = 300;
inline constexpr int SCENE_CLEAR_LAST = 550;
inline constexpr int SCENE_RESTART = -1;  // becomes 0 at the end of the frame

// The pad controls folded into the key counts, in pad_count order.
enum PadControl {
  PAD_CONTROL_DOWN,
  PAD_CONTROL_LEFT,
  PAD_CONTROL_RIGHT,
  PAD_CONTROL_UP,
  PAD_CONTROL_BUTTON_3,
  PAD_CONTROL_COUNT
};

inline constexpr int HIGH_SCORE_ROWS = 5;

struct GameState {
  // Title (shell).
  int32_t title_phase = 0;  // 0 title, 2 instructions, 3 game started
  int32_t in_game = 0;
  int32_t title_music_started = 0;
  int32_t title_music_playing = 0;

  // Input hold counters.
  int32_t pad_bits = 0;
  int32_t pad_count[PAD_CONTROL_COUNT] = {};
  int32_t raw_key_count[256] = {};
  int32_t key_count[256] = {};

  // The run.
  int32_t scene_counter = 0;
  int32_t stage_index = 0;
  int32_t stage_frame = 0;
  int32_t score = 0;
  int32_t lives = 3;
  int32_t bonus = 0;
  int32_t current_music = 0;
  int32_t death_counter = 0;
  int32_t high_scores[HIGH_SCORE_ROWS + 1] = {};  // entry 5 takes the score being entered
  int32_t ending_music_started = 0;

  // The stage world.
  int32_t stage_map[MAP_STAGES][MAP_ROWS][MAP_COLUMNS] = {};
  int32_t climb_frame = 0;

  // The player.
  int32_t player_x = 32;
  int32_t player_y = 80;
  double player_vy = 0.0;
  int32_t jumping = 0;
  int32_t climbing_down = 0;
  int32_t climbing_up = 0;
  int32_t player_pose = 0;  // 0 facing right, 1 facing left, 2 on a ladder
  int32_t player_dead = 0;
  int32_t item_popup_frame = 0;
  int32_t item_popup_value = 0;
  int32_t item_popup_x = 0;
  int32_t item_popup_y = 0;
  int32_t jump_over_bonus = 0;
  int32_t jump_over_x = 0;
  int32_t jump_over_y = 0;

  // Stage objects.
  StageObject object_table[STAGE_COUNT][OBJECT_TABLE_SIZE] = {};
  int32_t active_object_count = 0;
};

extern GameState game;

// The stage that every run starts at: 0, or the practice stage chosen on the
// command line. It is a setting of the program, not part of a run.
extern int first_stage_index;

// Puts every piece of game state back to its program-start value.
void ResetGame();
