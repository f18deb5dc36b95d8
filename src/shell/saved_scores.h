// The saved scores of a game a person plays: read at the start, and each
// entry the game puts in its table saved with its replay behind the frames.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "scores/score_book.h"
#include "shell/demo.h"

struct SavedScores {
  ScoreBook book;
  std::optional<DemoRecorder> replay;  // the whole game so far, in memory
  DemoScores table_before{};           // the game's table before the frame
  ScoreEntry entry;                    // the entry being saved
  std::string entry_replay;            // its replay; the storage is kept from the start
  bool entry_replay_too_long = false;  // its replay was too long to keep
  std::string run_replay;              // the run that ended last, as the page offers it
  bool in_game_before = false;         // a game was on before the frame
  long ticket = -1;                    // the save under way; -1: none

  // Reads the saved table; the game starts with it unless a demo names one.
  void Open();
  // Starts recording the game for the replays, from the table `scores`.
  void StartReplay(const DemoScores& scores);
  // After `frame` ran with `input` and `seconds`: the frame's line of the
  // replay, and the entry when the frame put the score in the table (a
  // person's score, not a demo's), made at `made` (seconds since 1970: the
  // game's clock, unless a board's ticket set it). True when a game ended in
  // the frame (the title is back): then `run_replay` holds the run, or
  // nothing when it was too long to keep.
  bool FrameDone(int64_t frame, const FrameInput& input, int64_t seconds, bool by_person,
                 int64_t made);
  // Back to the first frame, with the table `scores`: the replay starts again.
  void StartAgain(const DemoScores& scores);
  // Waits for the save under way, if any.
  void Wait();
};
