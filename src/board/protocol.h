// The board's protocol (docs/server.md), read and written with no network:
// the ticket asked for and checked, the run sent, and the board's answers
// put into the lines the player reads.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "board/http.h"

// The longest ticket taken from a board (its tickets are 32 characters).
inline constexpr size_t BOARD_MAX_TICKET_BYTES = 128;

// The answer to POST api/tickets as a ticket; false when it is not one
// (not 201, not the board's fields, a ticket too long or a clock out of
// the demos' range).
bool ReadTicket(const HttpAnswer& answer, BoardTicket* ticket);

// The body of POST api/runs.
std::string RunBody(const std::string& ticket, const std::string& name, const std::string& demo);

// What the board said of a run sent or asked after.
enum class RunVerdict {
  Listed,    // 201, or a run asked after that is listed: `message` says its rank
  Refused,   // a refusal: `message` gives the board's reason
  Queued,    // 202, or a run asked after still waiting: asked after at `run_id` (0: none named)
  NoAnswer,  // the board was not reached, or its answer is not one
};
struct RunAnswer {
  RunVerdict verdict = RunVerdict::NoAnswer;
  std::string message;         // the line told, without "rungs: "
  int64_t run_id = 0;          // Queued: the run's number
  bool worth_keeping = false;  // a failure that sending again later may mend
};
// The answer to POST api/runs (`polled` false) or to GET api/runs/ID
// (`polled` true) from the board at `url` (its root, ending with '/').
RunAnswer ReadRunAnswer(const std::string& url, const HttpAnswer& answer, bool polled);

// The board's reason for a refusal, or a line for an answer that is not
// the board's.
std::string RefusalText(const HttpAnswer& answer);

// The board's root with one '/' at its end.
std::string BoardRoot(std::string url);
