#include "shell/board_games.h"

#include "core/game_state.h"
#include "shell/program.h"

void BoardGames::Open(const Options& options) {
  on_ = true;
  OpenBoard(options.board_url, options.board_name);
  AskBoardTicket();
}

bool BoardGames::TakeUpTicket(int64_t* clock) {
  BoardTicket ticket;
  if (TakeBoardTicket(&ticket)) next_ = ticket;
  if (!next_ || game.in_game || game.title_phase != TITLE_PHASE_TITLE) return false;
  *clock = next_->clock;
  playing_ = std::move(next_);
  next_.reset();
  return true;
}

void BoardGames::GameEnded(const std::string& run) {
  if (playing_ && !run.empty()) {
    OfferBoardRun(*playing_, run);
  } else if (playing_) {
    Complain("the game was too long to send to the board");
  } else if (next_) {
    Complain("the game started before the board's ticket came: it is not sent; the next is");
  }
  playing_.reset();
  if (!next_) AskBoardTicket();
}

void BoardGames::Close() {
  if (on_) CloseBoard();
}
