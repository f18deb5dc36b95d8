// A demo played to its end on whatever platform the program links (the null
// one for the checker and the board's server), and what came of its last
// game.
#pragma once

#include <cstdint>
#include <string>

#include "shell/options.h"
#include "shell/run.h"

// What came of a demo: how its frames ended, and its last game as it ended.
// A game's score and stage are taken while it runs: its return to the title
// clears them.
struct ReplayOutcome {
  bool ran = false;  // false: the run ended before its frames (a faulty demo)
  RunEnd end = RunEnd::DemoEnd;
  int64_t frames = 0;  // the frames played
  int games = 0;       // the games started (from the title)
  // The last game: "none" (none started), "playing" (still on at the demo's
  // end), "over" (lost its last life) or "cleared" (cleared stage 4).
  const char* game = "none";
  int score = 0;  // 0 when none
  int stage = 0;  // 1 to 4; 0 when none
  // The frame the last game started in (the instructions' X), and the first
  // frame it was over or cleared in; -1 when none.
  int64_t start_frame = -1;
  int64_t ended_frame = -1;
};

// Plays the demo that `options` name (a headless run) and follows its games.
// Returns the exit status the run gives, as RunWithOptions does. With no
// trace and no screenshot asked for, the frames draw nothing (their outcome
// is the same).
int ReplayDemo(const Options& options, ReplayOutcome* outcome);

// Plays the demo `text` headless from the title, with nothing written, and
// follows its games; `name` names the demo in the messages of a faulty one.
// Returns the exit status. The game's state is the program's own: one replay
// at a time.
int ReplayDemoText(const std::string& text, const std::string& name, ReplayOutcome* outcome);
