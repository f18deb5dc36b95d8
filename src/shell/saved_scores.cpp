/*
 * Keeps a running game recorded in memory and, when a person's score enters the game's table,
 * saves the entry with its replay in a task behind the frames. StartReplay creates the recorder,
 * so it must come before FrameDone and StartAgain, which both use it. The task works on the book,
 * the entry and the replay text held here, so the object must outlive it.
 */
#include "shell/saved_scores.h"

#include <algorithm>
#include <cstdio>

#include "core/game_state.h"
#include "platform/shell.h"
#include "shell/frame_loop.h"

void SavedScores::Open() {
  std::string reason;
  const std::string folder = ScoresFolder(&reason);
  if (folder.empty()) {
    std::fprintf(stderr, "rungs: the scores are not saved: %s\n", reason.c_str());
  }
  OpenScoreBook(&book, folder, GetCalendarSeconds());
}

void SavedScores::StartReplay(const DemoScores& scores) {
  replay.emplace(nullptr, "", RUNGS_VERSION, scores, REPLAY_MAX_BYTES);
  entry_replay.reserve(REPLAY_MAX_BYTES + 64);
  run_replay.reserve(REPLAY_MAX_BYTES + 64);
  table_before = scores;
}

bool SavedScores::FrameDone(int64_t frame, const FrameInput& input, int64_t seconds, bool by_person,
                            int64_t made) {
  replay->Record(frame, input, seconds);
  // A game that ended is offered as a run to share (unless it is too long
  // to keep).
  const bool ended = in_game_before && !game.in_game;
  if (ended && !replay->CopyUpTo(frame, &run_replay)) run_replay.clear();
  if (ended && !run_replay.empty()) OfferRun(run_replay);
  in_game_before = game.in_game;
  // The stage is held to 4: index 3 gives 4, and so would an index of 4.
  ShowScene(SceneNow(), game.score, std::min(game.stage_index + 1, 4));
  // Most work below is for a changed table only; the copy makes each change count once.
  if (std::equal(table_before.begin(), table_before.end(), game.high_scores)) return ended;
  std::copy(game.high_scores, game.high_scores + table_before.size(), table_before.begin());
  if (!by_person) return ended;
  // An earlier save may still be using entry and entry_replay, which are overwritten next.
  Wait();
  entry = {game.score, made, std::min(game.stage_index + 1, 4), frame + 1, ""};
  entry_replay_too_long = !replay->CopyUpTo(frame, &entry_replay);
  if (entry_replay_too_long) entry_replay.clear();
  ticket = StartBehind(
      [](void* context, const std::atomic<bool>&) {
        SavedScores* saved = static_cast<SavedScores*>(context);
        AddScore(&saved->book, saved->entry, saved->entry_replay, saved->entry_replay_too_long);
        KeepScores();
      },
      this);
  return ended;
}

void SavedScores::StartAgain(const DemoScores& scores) {
  Wait();
  replay->StartAgain(RUNGS_VERSION, scores);
  table_before = scores;
  in_game_before = false;
}

void SavedScores::Wait() {
  if (ticket >= 0) WaitBehind(ticket);
  ticket = -1;
}
