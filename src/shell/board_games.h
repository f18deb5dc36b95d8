// Games for a board (rungs --board): each game starts from the title on a
// ticket's clock, and its run goes to the board when it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/board.h"
#include "shell/options.h"

class BoardGames {
 public:
  // Plays for the board of --board and asks for the first ticket.
  void Open(const Options& options);
  bool on() const { return on_; }

  // Before a frame: a ticket that came is taken up while the title is on
  // show. True when the game is to start again from its first frame, on the
  // calendar clock `*clock`, with the table it has now, so that its run is
  // one game from the title the board can replay. (The ticket comes a moment
  // after the program starts or a game ends: the title has barely begun.)
  bool TakeUpTicket(int64_t* clock);

  // After a game ended: its run (`run` empty when it was too long to keep)
  // goes to the board, and the next game asks for a ticket of its own.
  void GameEnded(const std::string& run);

  // After a frame, in a window: the board's line (whether the game on show
  // or the next is for the board), and the lines the board's client told
  // since, each shown for a few seconds.
  void ShowLines();

  // After the window: a run under way is sent, for a few seconds at most.
  void Close();

 private:
  bool on_ = false;
  std::optional<BoardTicket> playing_;  // the game from the title is on it
  std::optional<BoardTicket> next_;     // came; taken up when the title is next on show
  bool in_game_before_ = false;         // a game was under way at the last frame
  std::string for_board_line_, no_ticket_line_, started_early_line_;
  char told_[512] = {};  // the last line the client told
};
