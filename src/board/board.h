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

// A board's ticket: a run for the board sets its calendar clock to the
// ticket's second at the frame its game starts, and the board drew that
// second, so no one chooses the hazards' draw. A ticket is one attempt of
// its name.
struct BoardTicket {
  std::string ticket;
  int64_t clock = 0;
};

// Plays for the board at `url` (the server's root, "https://host/") as
// `name`: the desktop's --name, or "" for the login name; the page asks the
// player. Nothing is sent yet. The name's key, once the board gave one, is
// kept by the client (the desktop in `board-keys` beside its settings, the
// page in the browser's storage) and sent with each ticket and run of that
// name on that board.
void OpenBoard(const std::string& url, const std::string& name);
// Asks the board for a ticket for the name behind the frames (with its key
// when the client has one); TakeBoardTicket hands it over once it came. The
// shell asks as the instructions screen appears, never on the title. A
// board that cannot be reached, or refuses, gives none, and the client says
// so once ("board offline", or the board's reason); it may then hand over a
// ticket whose `ticket` is empty, which says that none is coming, so that
// the game starts at once, not for the board, rather than wait for it.
void AskBoardTicket();
bool TakeBoardTicket(BoardTicket* ticket);
// While a game on `ticket` is played: the demo recorded so far (from the
// title, cut at the last frame played) and whether the game is paused from
// now on, for the board to see the game's pace. Returns at once: the report
// is copied into storage reserved when the board opened and sent behind the
// frames, replacing one not sent yet; a report lost is not sent again.
void ReportBoardProgress(const BoardTicket& ticket, const std::string& demo, bool paused);
// After a game on `ticket` ended: the demo of the game from the title. The
// desktop sends it with the player's name and tells the board's answer in a
// line on stderr (its rank, the name's attempts, and "slowed" when the
// board lists it among the slowed runs; a run the board did not list, queue
// or refuse for good is kept in the scores folder, to send later with
// --submit); the page offers "Submit to the board".
void OfferBoardRun(const BoardTicket& ticket, const std::string& demo_text);
// Sends a kept run (rungs --submit): `demo_text` on `ticket` as `name`
// (with the name's key when the client keeps one), and waits for the
// board's answer (BOARD_SUBMIT_SECONDS at most). True when the board listed
// it; `message` is the line to show either way.
bool SubmitBoardRun(const std::string& url, const std::string& name, const std::string& ticket,
                    const std::string& demo_text, std::string* message);
// Before the program ends: waits for a run being sent for
// BOARD_CLOSE_SECONDS at most, then gives it up; a run the board has not
// answered by then is kept in the scores folder to send with --submit, never
// lost. A ticket asked for is given up at once.
void CloseBoard();

// A run of the board to race, fetched before the game: its demo as the
// board has it, where it came from (its demo's address, which names it in
// the lines about it) and whose it is ("Ada's run 17, score 5300").
struct BoardGhost {
  std::string demo;
  std::string where;
  std::string whose;
};
// Fetches from the board at `url` the board's best run, or with `above`
// the run just above the best of `name` ("" for the login name): the
// board's last row when the name has none listed, the name's own best when
// it is first. Waits BOARD_GHOST_SECONDS at most in all, takes a demo of
// BOARD_GHOST_MAX_BYTES at most. False with the line that says why.
bool FetchBoardGhost(const std::string& url, const std::string& name, bool above, BoardGhost* ghost,
                     std::string* error);
inline constexpr double BOARD_GHOST_SECONDS = 5;
// The board takes no run longer than this (its bound on a request's body).
inline constexpr size_t BOARD_GHOST_MAX_BYTES = 256 * 1024;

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
// A game started on the instructions screen before its ticket came waits
// for it this long at most (the picture held), then starts not for the
// board.
inline constexpr int BOARD_TICKET_WAIT_SECONDS = 5;
// A game for the board reports its progress every this many frames of play
// (10 seconds), besides its start, its pauses and its end.
inline constexpr int64_t BOARD_REPORT_FRAMES = 600;
// The longest demo a report carries: a whole game's replay as the game
// keeps it (1 MB) and room to spare. A longer one is not reported.
inline constexpr size_t BOARD_MAX_REPORT_BYTES = (1u << 20) + 1024;
