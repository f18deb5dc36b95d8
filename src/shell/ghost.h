// Racing a ghost: another run of the game (a demo) played ahead of the
// player's game without a picture or sound, kept as the figure's pictures on
// each frame of each stage, counted from that stage's start. During the
// player's game the ghost's figure of the stage the player is on, at the
// same count of frames, is shown over the picture, and each stage cleared
// tells its time against the ghost's and the player's best. The ghost only
// reads the game: the player's frames, recording, trace and screenshots are
// the same with it and without.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/grid.h"
#include "platform/shell.h"
#include "shell/demo.h"

inline constexpr int64_t NO_STAGE_TIME = -1;

// A ghost longer than this is turned away: an hour of frames.
inline constexpr int64_t GHOST_MAX_FRAMES = int64_t{60} * 60 * FRAMES_PER_SECOND;

// Follows a game frame by frame: the stage it is on and the frame that
// stage started in (the game's first frame, or the frame the stage before
// was left in), and whether its hut was reached.
struct StageClock {
  int stage = -1;            // 0 to 3 in a game; STAGE_COUNT at its ending; -1: none
  int64_t start = 0;         // the frame the stage started in
  int64_t cleared = -1;      // the frames from the start to the hut, once reached
  bool new_game = false;     // the frame that ran last started a game
  bool hut_reached = false;  // the frame that ran last reached the stage's hut

  // After `frame` ran, from the game's state.
  void FrameDone(int64_t frame);
  bool InStage() const { return stage >= 0 && stage < STAGE_COUNT; }
};

// A ghost's run: the figure on each frame of each stage it played, and the
// frames it took to reach each hut. A demo of several games keeps its last.
struct GhostStage {
  std::vector<GhostFigure> frames;  // [k]: k frames after the stage's start
  int64_t clear_frames = NO_STAGE_TIME;
};
using GhostRun = std::array<GhostStage, STAGE_COUNT>;

// Reads the ghost's demo from `path` (or, when `text` is not empty, from
// it, `path` naming it) and checks that it can race: readable, of this
// version (one that names none is taken as this one's), not longer than
// GHOST_MAX_FRAMES. False with one line saying why
// ("PATH:LINE: what", "PATH was recorded by rungs 0.9.0, ...").
bool ReadGhost(const std::string& path, const std::string& text, Demo* demo, std::string* error);

// The ghost --ghost names (a demo's path; "best": the best saved score's
// replay; "board" or "above": the board's best run, or the one just above
// `board_name`'s best, fetched from the board at `board_url`), read with
// ReadGhost, for a game that starts at `stage` (practice: none races).
// False with the line that says why, or with `error` empty when it was told
// already. A board's run raced is told in a line.
bool ReadRacedGhost(const std::string& ghost, int stage, const std::string& board_url,
                    const std::string& board_name, Demo* demo, std::string* error);

// Plays `demo` from the title as a headless replay does, keeping its
// figure, unheard. The game's state is the program's own: the caller resets
// the game after it. Call once the window is open (the figure's pictures are
// the game's), before the first frame.
void ReplayGhost(const Demo& demo, GhostRun* run);

// The player's best time of each stage, kept in the scores' folder
// (stage-times.txt), NO_STAGE_TIME where none.
using StageBests = std::array<int64_t, STAGE_COUNT>;
// "rungs-stage-times 1" and a line "STAGE FRAMES" for each stage timed.
std::string StageBestsText(const StageBests& bests);
// False for a text that is not one (the bests are then all NO_STAGE_TIME).
bool ReadStageBests(const std::string& text, StageBests* bests);

// A stage's time as the lines show it, m:ss.cc ("0:41.50"), and its
// difference to `other` with its sign ("+0:01.20" behind, "-0:00.05" ahead,
// "0:00.00"), or "" when `other` is NO_STAGE_TIME. Written into `out`.
void StageTimeText(int64_t frames, char (&out)[16]);
void StageTimeDifference(int64_t frames, int64_t other, char (&out)[16]);

// The race during the player's game: fed each frame that ran, it shows the
// ghost's figure and the stage times, and keeps a stage's better time.
class GhostRace {
 public:
  // `ghost` may be null (the stage times alone). `folder` is the scores'
  // folder, "" when the bests are not kept (a demo, practice).
  void Start(const GhostRun* ghost, const std::string& folder);
  // After `frame` ran; `by_person` when the player played it (not a demo).
  void FrameDone(int64_t frame, bool by_person);
  // Back to the first frame (a replay watched again from its start).
  void StartAgain();
  // Waits for a save of the bests under way.
  void Wait();
  // Writes a line to `path` for each frame from now on, once each (a frame
  // run again after a seek is not): "FRAME -" with no ghost shown, else
  // "FRAME STAGE K" (the stage, 1 to 4, and the frames since its start)
  // and "X Y TURNED ANGLE" for each of the figure's pictures. False with
  // the reason when it cannot be written. Closed by Close.
  bool TraceTo(const std::string& path, std::string* error);
  void Close();

  const StageBests& bests() const { return bests_; }
  // The rows shown now, one for each stage cleared in this game.
  int row_count() const { return row_count_; }
  const StageTimeRow& row(int i) const { return rows_[i]; }

 private:
  const GhostRun* ghost_ = nullptr;
  std::string path_;  // stage-times.txt, "" when not kept
  StageBests bests_{};
  StageClock clock_;
  std::array<StageTimeRow, STAGE_COUNT> rows_{};
  int row_count_ = 0;
  StageBests saving_{};  // the bests being written behind the frames
  long ticket_ = -1;
  std::FILE* trace_ = nullptr;  // --ghost-trace
  int64_t traced_ = 0;          // the next frame traced
};
