#include "shell/board_games.h"

#include "core/game_state.h"
#include "platform/shell.h"
#include "shell/program.h"

void BoardGames::Open(const Options& options) {
  on_ = true;
  // --name, else the name given in the settings, else the login name.
  OpenBoard(options.board_url, options.board_name.empty() ? SavedBoardName() : options.board_name);
  // The lines are made here, once: the frames only choose among them.
  for_board_line_ = "for the board as " + BoardPlayerName();
  no_ticket_line_ = "no ticket from the board yet: a game started now is not for the board";
  started_early_line_ =
      "this game is not for the board: it started before the board's ticket came; the next "
      "one is";
  AskBoardTicket();
}

bool BoardGames::TakeUpTicket(int64_t* clock) {
  BoardTicket ticket;
  if (TakeBoardTicket(&ticket)) next_ = ticket;
  const bool started = game.in_game && !in_game_before_;
  in_game_before_ = game.in_game;
  if (started && !playing_) {
    // Said as it starts, not when it ends.
    Complain(started_early_line_);
    ShowBoardNote(started_early_line_.c_str());
  }
  if (!next_ || game.in_game || game.title_phase != TITLE_PHASE_TITLE) return false;
  *clock = next_->clock;
  playing_ = std::move(next_);
  next_.reset();
  in_game_before_ = false;
  return true;
}

void BoardGames::GameEnded(const std::string& run) {
  if (playing_ && !run.empty()) {
    OfferBoardRun(*playing_, run);
  } else if (playing_) {
    Complain("the game was too long to send to the board");
  }
  playing_.reset();
  if (!next_) AskBoardTicket();
}

void BoardGames::ShowLines() {
  while (TakeBoardLine(told_, sizeof told_)) ShowBoardNote(told_);
  SetBoardLine(playing_ || next_ ? for_board_line_.c_str() : no_ticket_line_.c_str());
}

void BoardGames::Close() {
  if (on_) CloseBoard();
}
