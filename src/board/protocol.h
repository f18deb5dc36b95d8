// The board's protocol (docs/server.md), read and written with no network:
// the ticket asked for and checked, the run sent, and the board's answers
// put into the lines the player reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/http.h"

// The longest ticket taken from a board (its tickets are 32 characters).
inline constexpr size_t BOARD_MAX_TICKET_BYTES = 128;

// The body of POST api/tickets: the name, and its key when the client keeps
// one ("" for none).
std::string TicketBody(const std::string& name, const std::string& key);

// The answer to POST api/tickets as a ticket; false when it is not one
// (not 201, not the board's fields, a ticket too long or a clock out of
// the demos' range). `key` is the name's new key when the board gave one
// (a name no one owns yet), else "".
bool ReadTicket(const HttpAnswer& answer, BoardTicket* ticket, std::string* key);

// The body of POST api/runs (`key` "" for none).
std::string RunBody(const std::string& ticket, const std::string& name, const std::string& demo,
                    const std::string& key);

// The body of POST api/progress: the demo so far and whether the game is
// paused from now on.
std::string ProgressBody(const std::string& ticket, const std::string& demo, bool paused);

// What the board said of a run sent or asked after.
enum class RunVerdict {
  Listed,    // 201 (200 for a run it had already), or a run asked after that is listed:
             // `message` says its rank
  Refused,   // a refusal: `message` gives the board's reason
  Queued,    // 202, or a run asked after still waiting: asked after at `run_id` (0: none named)
  NoAnswer,  // the board was not reached, or its answer is not one
};
// How the answer read was asked for.
enum class RunAsk {
  Sent,        // POST api/runs, the run's first sending
  SentAgain,   // POST api/runs of a run sent before (kept, or its answer cut off): a board
               // may have taken it then, so its ticket may be used by this very run
  AskedAfter,  // GET api/runs/ID
};
struct RunAnswer {
  RunVerdict verdict = RunVerdict::NoAnswer;
  std::string message;  // the line told, without "rungs: "
  int64_t run_id = 0;   // Queued: the run's number
  // Sending again may yet list it: every answer to a POST but a listing, a
  // run queued, and a refusal for good (the replay's verdict, a ticket used
  // or expired). An answer this game does not understand is never taken
  // for a refusal.
  bool worth_keeping = false;
};
// The answer to a run sent or asked after (`ask`) from the board at `url`
// (its root, ending with '/').
RunAnswer ReadRunAnswer(const std::string& url, const HttpAnswer& answer, RunAsk ask);

// What an answer that is not the one hoped for says: the board's own error,
// the transfer's, or the status named for what it is.
std::string AnswerText(const HttpAnswer& answer);

// The board's root with one '/' at its end.
std::string BoardRoot(std::string url);

// A row of the board's scores: the run listed for a name.
struct BoardRow {
  int64_t id = 0;
  std::string name;
  int64_t score = 0;
};
// A page of `GET api/scores` read: its rows, best first, its `next` ("" at
// the board's end) and, for `around=NAME`, the name's row among them (-1
// when the page is not around a name). False for an answer that is not one.
struct ScoresPage {
  std::vector<BoardRow> rows;
  std::string next;
  int64_t around = -1;
};
bool ReadScoresPage(const HttpAnswer& answer, ScoresPage* page);
// `text` for a query's value, its bytes other than letters, digits and
// "-._~" written %XX.
std::string QueryValue(const std::string& text);
