// Games for a board (rungs --board). Each game is recorded from the title
// (frame 0); its ticket is asked for as the instructions screen appears; the
// frame in which the instructions take X starts the game on the ticket's
// clock (the run's clock line at that frame, the title's clock 0 before it);
// its progress is reported while it is played; and its run goes to the
// board when it ends, after which the next game is recorded from the title
// again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/board.h"
#include "platform/platform.h"
#include "shell/demo.h"
#include "shell/options.h"

class BoardGames {
 public:
  // Plays for the board of --board; the game is recorded by `replay`.
  void Open(const Options& options, DemoRecorder* replay);
  bool on() const { return on_; }

  // Before `frame` runs, once the window's messages gave the player's
  // `input`: sets the frame's clock. False when the frame must wait: it
  // would start the game and the game's ticket has not come (nor has its
  // wait run out). Nothing of a frame that waits runs or is recorded; the
  // picture stays, and the press that starts the game is kept for the frame
  // when it runs.
  bool BeforeFrame(int64_t frame, const FrameInput& input);

  // After `frame` ran and was recorded: the ticket asked for as the
  // instructions appear; the game's start and every BOARD_REPORT_FRAMES of
  // play reported.
  void AfterFrame(int64_t frame);

  // The game stands still before `next_frame` (`still`), or goes on.
  void StandingStill(bool still, int64_t next_frame);

  // After a game ended in a frame (the title is back): its run (`run` empty
  // when it was too long to keep) goes to the board. The program then
  // records the next game from the title, from frame 0.
  void GameEnded(const std::string& run);

  // When a score made in the frame that ran last was made: the calendar's
  // second (a board's game clock is its ticket's, not the date).
  int64_t made() const { return made_; }

  // After a frame, in a window: the board's line, and the lines the board's
  // client told since, each shown for a few seconds.
  void ShowLines();

  // After the window: a run under way is sent, for a few seconds at most.
  void Close();

 private:
  void Report(int64_t last_frame, bool paused);
  void ForgetGame();

  bool on_ = false;
  DemoRecorder* replay_ = nullptr;
  std::optional<BoardTicket> next_;     // came for the game about to start
  std::optional<BoardTicket> playing_;  // the game under way is on it
  double next_came_ = 0;                // when `next_` came (monotonic seconds)
  bool asked_ = false;                  // this recording's ticket was asked for
  bool refused_ = false;                // and none is coming
  bool not_for_board_ = false;          // this recording's game started without one
  int64_t start_frame_ = -1;            // the frame the game on `playing_` started
  int64_t clock_ = 0;                   // its ticket's clock
  int waited_ = 0;                      // frames waited for the ticket
  FrameInput press_{};                  // the input of the frame waiting
  int64_t made_ = 0;
  std::string report_;  // the demo reported; its storage is reserved at the start
  std::string for_board_line_, asking_line_, waiting_line_, not_for_board_line_, waited_out_line_;
  char told_[512] = {};  // the last line the client told
};

// Whether the frame about to run with `input` starts a game: the
// instructions are on show and take this frame's press of X.
bool FrameStartsGame(const FrameInput& input);
