// The board: a server that replays every run it is sent and lists the best
// score of each name (docs/server.md). What the program asks of its client;
// each program links one of three: the desktops' (board/client.cpp, HTTP
// with libcurl on a thread of its own), the page's (board/page_bridge.cpp,
// web/board.js talks to the board) or none (board/none.cpp: rungs-verify,
// rungs-server and the tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A board's ticket: a run for the board starts its calendar clock at the
// ticket's second, so no one chooses the hazards' draw.
struct BoardTicket {
  std::string ticket;
  int64_t clock = 0;
};

// Plays for the board at `url` (the server's root, "https://host/") as
// `name`: the desktop's --name, or "" for the login name; the page asks the
// player. Nothing is sent yet.
void OpenBoard(const std::string& url, const std::string& name);
// Asks the board for a ticket behind the frames; TakeBoardTicket hands it
// over once it came. A board that cannot be reached gives none, and the
// client says so once ("board offline").
void AskBoardTicket();
bool TakeBoardTicket(BoardTicket* ticket);
// While a game on `ticket` is played: the demo so far (from the title, cut
// at the last frame played) and whether the game is paused from now on. The
// board timestamps each report, and so knows the run's pace. Returns at
// once: the report goes behind the frames, the newest replacing one not
// sent yet; a report that is lost is not sent again.
void ReportBoardProgress(const BoardTicket& ticket, const std::string& demo, bool paused);
// After a game on `ticket` ended: the demo of the game from the title. The
// desktop sends it with the player's name and tells the board's answer in a
// line on stderr (a run the board did not list, queue or refuse for good is
// kept in the scores folder, to send later with --submit); the page offers
// "Submit to the board".
void OfferBoardRun(const BoardTicket& ticket, const std::string& demo_text);
// Sends a kept run (rungs --submit): `demo_text` on `ticket` as `name`, and
// waits for the board's answer (BOARD_SUBMIT_SECONDS at most). True when
// the board listed it; `message` is the line to show either way.
bool SubmitBoardRun(const std::string& url, const std::string& name, const std::string& ticket,
                    const std::string& demo_text, std::string* message);
// Before the program ends: waits for a run being sent for
// BOARD_CLOSE_SECONDS at most, then gives it up; a run the board has not
// answered by then is kept in the scores folder to send with --submit, never
// lost. A ticket asked for is given up at once.
void CloseBoard();

// The lines the client tells on stderr while the window is open (the board
// offline, its answer to a run, where a run was kept), one at a time in the
// order told, for the window to show as well: at most `size` - 1 bytes of
// the next into `line`. False when none is waiting.
bool TakeBoardLine(char* line, size_t size);
// The name the runs are sent under: --name, else the login name; "" where
// the page asks the player.
std::string BoardPlayerName();

// How long closing waits for the board's answer to a run being sent.
inline constexpr int BOARD_CLOSE_SECONDS = 10;
// How long rungs --submit waits in all: the board's answer, and a run the
// board replays later asked after.
inline constexpr int BOARD_SUBMIT_SECONDS = 60;
