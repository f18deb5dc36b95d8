// No board client (rungs-verify, rungs-server, the tests): a game for the
// board is played as any other, and said to be so.
#include <cstdio>

#include "board/board.h"

void OpenBoard(const std::string&, const std::string&) {
  std::fprintf(stderr, "rungs: this build has no board client: the game is not for the board\n");
}

void AskBoardTicket() {}

bool TakeBoardTicket(BoardTicket*) {
  return false;
}

void ReportBoardProgress(const BoardTicket&, const std::string&, bool) {}

void OfferBoardRun(const BoardTicket&, const std::string&) {}

bool SubmitBoardRun(const std::string&, const std::string&, const std::string&, const std::string&,
                    std::string* message) {
  *message = "this build has no board client: send the run with the Linux build";
  return false;
}

void CloseBoard() {}

bool FetchBoardGhost(const std::string&, const std::string&, bool, BoardGhost*,
                     std::string* error) {
  *error = "this build has no board client: it races no run of the board";
  return false;
}

bool TakeBoardLine(char*, size_t) {
  return false;
}

std::string BoardPlayerName() {
  return "";
}
