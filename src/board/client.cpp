// The board's client on a desktop: its requests on a job queue of their own,
// so no frame ever waits for the network. The frames ask for tickets and
// hand over finished runs; the queue's thread does one request after
// another and leaves the tickets for the frames to take.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "board/board.h"
#include "board/http.h"
#include "board/kept_runs.h"
#include "board/protocol.h"
#include "platform/common/job_queue.h"
#include "platform/shell.h"

namespace {

constexpr double kTicketSeconds = 10;
constexpr double kSendSeconds = 30;
// A run the board replays later is asked after this often.
constexpr double kPollSeconds = 0.5;
// A run sent behind the frames is given this long in all, its replay by the
// board included.
constexpr int kBehindSeconds = 90;

using Clock = std::chrono::steady_clock;

double SecondsUntil(Clock::time_point deadline) {
  return std::chrono::duration<double>(deadline - Clock::now()).count();
}

// A run the program ends before the board answered: kept, to send again.
RunAnswer Unanswered(RunAnswer run) {
  if (run.verdict != RunVerdict::Queued) {
    run.verdict = RunVerdict::NoAnswer;
    run.message = "the board had not answered when the program ended";
  }
  run.worth_keeping = true;
  return run;
}

// Sends a run and waits for the board's verdict until `deadline`, or until
// `stop` is set. The line to tell is in `run.message`; a run the board has
// not answered is worth keeping. A run `ask` sends again may be one the
// board has already.
RunAnswer Submit(const std::string& url, const std::string& name, const std::string& ticket,
                 const std::string& demo, RunAsk ask, Clock::time_point deadline,
                 const std::atomic<bool>& stop) {
  const std::string body = RunBody(ticket, name, demo);
  double seconds = std::min(kSendSeconds, SecondsUntil(deadline));
  HttpAnswer answer = HttpRequest(url + "api/runs", &body, seconds, stop);
  RunAnswer run = ReadRunAnswer(url, answer, ask);
  if (answer.status == 0 && answer.sent && !stop) {
    // The run went out but its answer was lost: sent again at once, a board
    // that took it answers with the run as it has it.
    seconds = std::min(kSendSeconds, SecondsUntil(deadline));
    answer = HttpRequest(url + "api/runs", &body, seconds, stop);
    if (answer.status != 0) run = ReadRunAnswer(url, answer, RunAsk::SentAgain);
  }
  if (stop && run.verdict == RunVerdict::NoAnswer) return Unanswered(run);
  if (run.verdict != RunVerdict::Queued) return run;
  // The board replays it later: asked after until it has.
  const std::string where = url + "api/runs/" + std::to_string(run.run_id);
  while (run.run_id > 0 && !stop && SecondsUntil(deadline) > kPollSeconds) {
    for (double slept = 0; slept < kPollSeconds && !stop; slept += 0.05) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    seconds = std::min(kTicketSeconds, SecondsUntil(deadline));
    const RunAnswer asked =
        ReadRunAnswer(url, HttpRequest(where, nullptr, seconds, stop), RunAsk::AskedAfter);
    if (asked.verdict == RunVerdict::Listed || asked.verdict == RunVerdict::Refused) return asked;
  }
  run.message = "the board has not replayed the run yet: see " + where;
  return stop ? Unanswered(run) : run;
}

// The login name, the player's name on the board when --name gives none.
std::string LoginName() {
  for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "player";
}

// The lines told, not yet taken by the window (the oldest first); a window
// that stopped taking them keeps the latest few.
constexpr size_t kToldKept = 8;
std::mutex told_mutex;
std::deque<std::string> told;

void Tell(const std::string& line) {
  std::fprintf(stderr, "rungs: %s\n", line.c_str());
  std::lock_guard lock(told_mutex);
  if (told.size() == kToldKept) told.pop_front();
  told.push_back(line);
}

struct OfferedRun {
  BoardTicket ticket;
  std::string demo;
};

struct Board {
  std::string url;   // ends with '/'
  std::string name;  // the player's
  JobQueue network{JobQueue::Runner::OwnThread};
  JobQueue::Ticket last_run = 0;  // the job of the last run offered

  std::mutex mutex;                   // over the rest
  std::optional<BoardTicket> ticket;  // came, not yet taken
  std::deque<OfferedRun> runs;        // offered, not yet answered
  bool told_offline = false;

  void FetchTicket(const std::atomic<bool>& stopping) {
    const HttpAnswer answer =
        HttpRequest(url + "api/tickets", &kEmptyBody, kTicketSeconds, stopping);
    if (stopping) return;
    BoardTicket taken;
    std::lock_guard lock(mutex);
    if (ReadTicket(answer, &taken)) {
      ticket = std::move(taken);
      told_offline = false;
      return;
    }
    if (told_offline) return;
    told_offline = true;
    Tell((answer.status == 0 ? "board offline (" : "no ticket from the board (") +
         AnswerText(answer) + "): this game is not for the board");
  }

  // The oldest run offered, sent; kept when the board did not take it and
  // may later (or the program ends first).
  void SendRun(const std::atomic<bool>& stopping) {
    OfferedRun* run;
    {
      std::lock_guard lock(mutex);
      if (runs.empty()) return;
      run = &runs.front();  // only this thread pops it
    }
    const RunAnswer answer = Submit(url, name, run->ticket.ticket, run->demo, RunAsk::Sent,
                                    Clock::now() + std::chrono::seconds(kBehindSeconds), stopping);
    std::string line = answer.message;
    if (answer.worth_keeping) line += "; " + KeepBoardRun(url, name, run->ticket, run->demo);
    Tell(line);
    std::lock_guard lock(mutex);
    runs.pop_front();
  }

  static const std::string kEmptyBody;
};
const std::string Board::kEmptyBody = "{}";

Board* board = nullptr;  // while the board is open

}  // namespace

void OpenBoard(const std::string& url, const std::string& name) {
  if (board != nullptr) return;
  board = new Board;
  board->url = BoardRoot(url);
  board->name = name.empty() ? LoginName() : name;
}

void AskBoardTicket() {
  if (board == nullptr) return;
  board->network.Add(
      [](void* context, const std::atomic<bool>& stopping) {
        static_cast<Board*>(context)->FetchTicket(stopping);
      },
      board);
}

bool TakeBoardTicket(BoardTicket* ticket) {
  if (board == nullptr) return false;
  std::lock_guard lock(board->mutex);
  if (!board->ticket) return false;
  *ticket = std::move(*board->ticket);
  board->ticket.reset();
  return true;
}

void OfferBoardRun(const BoardTicket& ticket, const std::string& demo_text) {
  if (board == nullptr) return;
  {
    std::lock_guard lock(board->mutex);
    board->runs.push_back({ticket, demo_text});
  }
  board->last_run = board->network.Add(
      [](void* context, const std::atomic<bool>& stopping) {
        static_cast<Board*>(context)->SendRun(stopping);
      },
      board);
}

bool SubmitBoardRun(const std::string& url, const std::string& name, const std::string& ticket,
                    const std::string& demo_text, std::string* message) {
  const std::atomic<bool> never{false};
  const RunAnswer answer =
      Submit(BoardRoot(url), name.empty() ? LoginName() : name, ticket, demo_text,
             RunAsk::SentAgain, Clock::now() + std::chrono::seconds(BOARD_SUBMIT_SECONDS), never);
  *message = answer.message;
  return answer.verdict == RunVerdict::Listed;
}

bool TakeBoardLine(char* line, size_t size) {
  std::lock_guard lock(told_mutex);
  if (told.empty() || size == 0) return false;
  const std::string& next = told.front();
  const size_t length = std::min(next.size(), size - 1);
  next.copy(line, length);
  line[length] = '\0';
  told.pop_front();
  return true;
}

std::string BoardPlayerName() {
  return board == nullptr ? "" : board->name;
}

void CloseBoard() {
  if (board == nullptr) return;
  bool sending;
  {
    std::lock_guard lock(board->mutex);
    sending = !board->runs.empty();
  }
  if (sending) {
    Tell("sending the run to the board (" + std::to_string(BOARD_CLOSE_SECONDS) +
         " seconds at most)...");
    // A transfer told to stop ends within a second (libcurl asks after it
    // about once a second when nothing comes), and the window has closed
    // meanwhile: what is left of the bound is room for both.
    board->network.WaitFor(board->last_run, BOARD_CLOSE_SECONDS - 2);
  }
  // A ticket asked for is not wanted any more; a run under way gives up and
  // is kept.
  board->network.Stop();
  // Runs whose turn never came.
  for (const OfferedRun& run : board->runs) {
    Tell("the board has not answered; " +
         KeepBoardRun(board->url, board->name, run.ticket, run.demo));
  }
  delete board;
  board = nullptr;
}
