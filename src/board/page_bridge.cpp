// The board in the page: web/board.js asks the board for the tickets with
// the browser's fetch (under the player's name, with the name's key) and
// hands them over through rungs_board_ticket, sends the reports of a game
// under way, and sends a finished run as the game ends. Nothing here
// allocates: the page reads the texts where they lie.
#include <emscripten.h>

#include <optional>

#include "board/board.h"

namespace {

std::optional<BoardTicket> came;  // from the board, not yet taken

EM_JS(void, AskPageTicket, (), {
  if (Module['onRungsTicketWanted']) Module['onRungsTicketWanted']();
});
EM_JS(void, TellPageBoardProgress, (const char* ticket, const char* text, int size, int paused), {
  if (Module['onRungsBoardProgress']) {
    Module['onRungsBoardProgress'](UTF8ToString(ticket), UTF8ToString(text, size), Boolean(paused));
  }
});
EM_JS(void, TellPageBoardRun, (const char* ticket, const char* text, int size), {
  if (Module['onRungsBoardRun']) {
    Module['onRungsBoardRun'](UTF8ToString(ticket), UTF8ToString(text, size));
  }
});

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void rungs_board_ticket(const char* ticket, double clock) {
  came = BoardTicket{ticket, static_cast<int64_t>(clock)};
}

// The page knows its board already (?board=, or the build's).
void OpenBoard(const std::string&, const std::string&) {}

void AskBoardTicket() {
  AskPageTicket();
}

bool TakeBoardTicket(BoardTicket* ticket) {
  if (!came) return false;
  *ticket = *came;
  came.reset();
  return true;
}

void ReportBoardProgress(const BoardTicket& ticket, const std::string& demo, bool paused) {
  TellPageBoardProgress(ticket.ticket.c_str(), demo.data(), static_cast<int>(demo.size()),
                        paused ? 1 : 0);
}

void OfferBoardRun(const BoardTicket& ticket, const std::string& demo_text) {
  TellPageBoardRun(ticket.ticket.c_str(), demo_text.c_str(), static_cast<int>(demo_text.size()));
}

bool SubmitBoardRun(const std::string&, const std::string&, const std::string&, const std::string&,
                    std::string* message) {
  *message = "the page submits its runs itself";
  return false;
}

// The page's own requests end with the page.
void CloseBoard() {}

// The page fetches a board row's run itself ("race" beside the row).
bool FetchBoardGhost(const std::string&, const std::string&, bool, BoardGhost*,
                     std::string* error) {
  *error = "the page races a board's run with race beside its row";
  return false;
}

// The page tells its board's answers itself, and asks the player's name.
bool TakeBoardLine(char*, size_t) {
  return false;
}

std::string BoardPlayerName() {
  return "";
}
