// The saved scores on disk: the table (scores.txt) and the replays beside it
// (replays/), in the folder the platform names. Any number of copies of the
// game may share the folder: each change is made under a lock, merged with
// what the others wrote, and written whole or not at all.
//
// Nothing here ends the game: a folder that cannot be written leaves the
// scores in memory, and a damaged table is set aside with one line on
// stderr.
#pragma once

#include <string>
#include <string_view>

#include "scores/score_table.h"

// A replay longer than this is not kept (its score is): a run of an hour
// makes a few hundred kilobytes at most.
inline constexpr size_t REPLAY_MAX_BYTES = 1 << 20;

struct ScoreBook {
  std::string folder;  // "" when the scores are kept in memory only
  ScoreTable table;    // as last read or written
  std::string fault;   // why the table there could not be read when opened; "" when it was
};

// Reads the table in `folder` (none yet: an empty one). A table that cannot
// be read or is damaged is set aside as scores.txt.bad-YYYYMMDD-HHMMSS (the
// time `now`) with one line on stderr; one that cannot be set aside either
// (a folder that cannot be read) leaves the book empty with `fault` saying
// why, and is never written over. A replay that is missing drops only its
// link; what a game killed while writing a replay left is removed. With
// `folder` "" the book is kept in memory.
void OpenScoreBook(ScoreBook* book, const std::string& folder, int64_t now);

// Adds a run's entry and, when it is kept, its replay ("" for none; one
// longer than REPLAY_MAX_BYTES, or `replay_too_long`, is not kept, and
// stderr says so): reads the table again under the lock (another copy of
// the game may have added to it), adds the entry, writes the replay, then
// the table, and removes the replays that fell off. False, with one line on
// stderr, when the table could not be written; the entry is then in
// book->table all the same, in memory only. A replays/ that is a link to
// elsewhere is neither written nor swept.
bool AddScore(ScoreBook* book, const ScoreEntry& entry, std::string_view replay,
              bool replay_too_long = false);

// Empties the table and removes the replays the game made (only those, and
// never through a link). False, with one line on stderr, when the table
// could not be written.
bool ForgetScores(ScoreBook* book);

// The path of an entry's replay, "" when it has none.
std::string ReplayPath(const ScoreBook& book, const ScoreEntry& entry);

// The table in `folder` as JSON, for a list of it (the page's, beside the
// picture), best first:
//   [{"rank":1,"score":5200,"made":"2026-12-16T19:06:24Z","stage":2,
//     "replay":"FOLDER/replays/20261216-190624-5200.demo"}, ...]
// with "replay" null where the entry has none (or it is gone). Read as
// OpenScoreBook reads it, but a damaged table is listed as none and left
// where it is: the game sets it aside when it opens the book.
std::string ScoreTableJson(const std::string& folder);
