// The saved high-score table: the five best runs a player made, each with
// when it was made, how far it went and the replay that shows it. Kept as
// text, one run a line (docs/scores.md):
//
//   rungs-scores 1
//   # score  made                  stage  frames  replay
//   5200     2026-12-16T19:06:24Z  2      8123    20261216-190624-5200.demo
//
// Best first; equal scores in the order they were made. A replay of "-" is
// none. Two rows are the same run when score, time and frames all match, or
// when they name the same replay (SameRun): the reader turns such a table
// away, and the writer never makes one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int SCORE_TABLE_ROWS = 5;
inline constexpr int32_t SCORE_MAX = 99999900;  // more than any run makes

struct ScoreEntry {
  int32_t score = 0;   // a multiple of 100, 0 to SCORE_MAX
  int64_t made = 0;    // when: seconds since 1970, UTC
  int32_t stage = 1;   // the stage reached, 1 to 4
  int64_t frames = 0;  // the frames played, to the one that ended the run
  std::string replay;  // the replay's file name in replays/, "" when none

  bool operator==(const ScoreEntry&) const = default;
};

using ScoreTable = std::vector<ScoreEntry>;  // best first, SCORE_TABLE_ROWS at most

// Whether `a` and `b` are one run: the same score, time and frames, or the
// same replay.
bool SameRun(const ScoreEntry& a, const ScoreEntry& b);

// Reads a table (a UTF-8 byte order mark before it is skipped); on a fault
// returns false with "PATH:LINE: what is wrong".
bool ParseScoreTable(std::string_view text, const std::string& path, ScoreTable* table,
                     std::string* error);
std::string FormatScoreTable(const ScoreTable& table);

// Puts `entry` in its place: below every better or equal score, as the game
// does; the table keeps its best SCORE_TABLE_ROWS. False when the entry is
// not among them, or is in the table already (SameRun). Another run with the
// same score made in the same second (two copies of the game, or a clock
// given) is put down as made in the next second free, so that no two rows
// share a score and a time: older games took such rows for one run.
bool AddScoreEntry(ScoreTable* table, const ScoreEntry& entry);

// "2026-12-16T19:06:24Z" and back (false when `text` is not such a time).
std::string FormatUtcTime(int64_t seconds);
bool ParseUtcTime(std::string_view text, int64_t* seconds);

// Whether `name` may name a replay: letters, digits, '-', '_' and '.', ending
// in ".demo", no longer than 64 bytes (so never a path elsewhere).
bool IsReplayName(std::string_view name);
