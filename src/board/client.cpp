// The board's client on a desktop: its requests on threads of their own, so
// no frame ever waits for the network. The frames ask for tickets and hand
// over finished runs; the queue's thread does one request after another and
// leaves the tickets for the frames to take. The progress reports go on a
// thread of their own, from storage reserved at the start: a frame only
// copies the demo so far into it.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "board/board.h"
#include "board/board_keys.h"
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
RunAnswer Submit(const std::string& url, const std::string& name, const std::string& key,
                 const std::string& ticket, const std::string& demo, RunAsk ask,
                 Clock::time_point deadline, const std::atomic<bool>& stop) {
  const std::string body = RunBody(ticket, name, demo, key);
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

// A progress report: the frames fill it, the reports' thread sends it.
struct Report {
  std::string ticket;
  std::string demo;
  bool paused = false;
};

struct Board {
  std::string url;   // ends with '/'
  std::string name;  // the player's
  BoardKeys keys;    // only the network's thread uses them once open
  JobQueue network{JobQueue::Runner::OwnThread};
  JobQueue::Ticket last_run = 0;  // the job of the last run offered

  std::mutex mutex;                   // over the rest
  std::optional<BoardTicket> ticket;  // came, not yet taken
  std::deque<OfferedRun> runs;        // offered, not yet answered
  std::string key;                    // the name's, "" when none is kept
  bool told_offline = false;

  // The reports: the newest not yet sent, and whether one is on its way.
  std::condition_variable report_changed;
  Report waiting_report, sent_report;
  std::string told_report;  // the ticket whose report the board refused, told
  bool report_waiting = false, report_sending = false;
  std::atomic<bool> reports_end{false};
  std::thread reports;

  void FetchTicket(const std::atomic<bool>& stopping) {
    const std::string body = TicketBody(name, Key());
    const HttpAnswer answer = HttpRequest(url + "api/tickets", &body, kTicketSeconds, stopping);
    if (stopping) return;
    BoardTicket taken;
    std::string given;
    if (ReadTicket(answer, &taken, &given)) {
      // A ticket asked without a key, of a name no one owns yet, comes with
      // one; the later tickets send it and carry it, so it is the key the
      // name's first listed run makes its own.
      if (!given.empty()) KeepKey(given);
      std::lock_guard lock(mutex);
      ticket = std::move(taken);
      told_offline = false;
      return;
    }
    std::lock_guard lock(mutex);
    ticket = BoardTicket{};  // none is coming: the game need not wait for it
    if (told_offline) return;
    told_offline = true;
    Tell((answer.status == 0 ? "board offline (" : "no ticket from the board (") +
         AnswerText(answer) + "): this game is not for the board");
  }

  std::string Key() {
    std::lock_guard lock(mutex);
    return key;
  }

  void KeepKey(const std::string& given) {
    if (!IsBoardKey(given)) return Tell("the board gave the name a key that is not one");
    const std::string failed = keys.Keep(url, name, given);
    if (!failed.empty()) Tell("the name's key is not kept: " + failed);
    std::lock_guard lock(mutex);
    key = given;
  }

  // The oldest run offered, sent; kept when the board did not take it and
  // may later (or the program ends first). The game's last report goes
  // first.
  void SendRun(const std::atomic<bool>& stopping) {
    OfferedRun* run;
    {
      std::unique_lock lock(mutex);
      if (runs.empty()) return;
      run = &runs.front();  // only this thread pops it
      const Clock::time_point until =
          Clock::now() + std::chrono::seconds(static_cast<int>(kTicketSeconds) + 1);
      while ((report_waiting || report_sending) && !stopping && Clock::now() < until) {
        report_changed.wait_for(lock, std::chrono::milliseconds(50));
      }
    }
    const RunAnswer answer = Submit(url, name, Key(), run->ticket.ticket, run->demo, RunAsk::Sent,
                                    Clock::now() + std::chrono::seconds(kBehindSeconds), stopping);
    std::string line = answer.message;
    if (answer.worth_keeping) line += "; " + KeepBoardRun(url, name, run->ticket, run->demo);
    Tell(line);
    std::lock_guard lock(mutex);
    runs.pop_front();
  }

  // The reports' thread: each report as it comes, the newest replacing one
  // not yet sent; a report lost is not sent again.
  void SendReports() {
    std::unique_lock lock(mutex);
    while (true) {
      report_changed.wait(lock, [this] { return report_waiting || reports_end; });
      if (reports_end) return;
      std::swap(waiting_report, sent_report);
      report_waiting = false;
      report_sending = true;
      lock.unlock();
      const std::string body =
          ProgressBody(sent_report.ticket, sent_report.demo, sent_report.paused);
      const HttpAnswer answer =
          HttpRequest(url + "api/progress", &body, kTicketSeconds, reports_end);
      // Told once a game: the board's verdict on the run says the rest.
      if (answer.status >= 400 && answer.status != 429 && sent_report.ticket != told_report) {
        told_report = sent_report.ticket;
        Tell("the board did not take the game's progress: " + AnswerText(answer));
      }
      lock.lock();
      report_sending = false;
      report_changed.notify_all();
    }
  }
};

Board* board = nullptr;  // while the board is open

}  // namespace

void OpenBoard(const std::string& url, const std::string& name) {
  if (board != nullptr) return;
  board = new Board;
  board->url = BoardRoot(url);
  board->name = name.empty() ? LoginName() : name;
  board->keys.Load();
  board->key = board->keys.Find(board->url, board->name);
  for (Report* report : {&board->waiting_report, &board->sent_report}) {
    report->ticket.reserve(BOARD_MAX_TICKET_BYTES);
    report->demo.reserve(BOARD_MAX_REPORT_BYTES);
  }
  board->reports = std::thread([] { board->SendReports(); });
}

void AskBoardTicket() {
  if (board == nullptr) return;
  board->network.Add(
      [](void* context, const std::atomic<bool>& stopping) {
        static_cast<Board*>(context)->FetchTicket(stopping);
      },
      board);
}

void ReportBoardProgress(const BoardTicket& ticket, const std::string& demo, bool paused) {
  if (board == nullptr || ticket.ticket.size() > BOARD_MAX_TICKET_BYTES ||
      demo.size() > BOARD_MAX_REPORT_BYTES) {
    return;
  }
  {
    std::lock_guard lock(board->mutex);
    board->waiting_report.ticket.assign(ticket.ticket);
    board->waiting_report.demo.assign(demo);
    board->waiting_report.paused = paused;
    board->report_waiting = true;
  }
  board->report_changed.notify_all();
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
  const std::string root = BoardRoot(url), player = name.empty() ? LoginName() : name;
  BoardKeys keys;
  keys.Load();
  const RunAnswer answer =
      Submit(root, player, keys.Find(root, player), ticket, demo_text, RunAsk::SentAgain,
             Clock::now() + std::chrono::seconds(BOARD_SUBMIT_SECONDS), never);
  *message = answer.message;
  return answer.verdict == RunVerdict::Listed;
}

bool FetchBoardGhost(const std::string& url, const std::string& name, bool above, BoardGhost* ghost,
                     std::string* error) {
  const std::atomic<bool> never{false};
  const std::string root = BoardRoot(url), player = name.empty() ? LoginName() : name;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(static_cast<int>(BOARD_GHOST_SECONDS * 1000));
  const auto fail = [&](const std::string& why) {
    *error = "the board at " + root + " gave no run to race: " + why;
    return false;
  };
  const auto page = [&](const std::string& query, ScoresPage* read, bool* missing) {
    const HttpAnswer answer =
        HttpRequest(root + "api/scores?" + query, nullptr, SecondsUntil(deadline), never);
    if (missing != nullptr) *missing = answer.status == 404;
    if (ReadScoresPage(answer, read)) return std::string();
    return answer.status == 200 ? std::string("its scores are not ones this game reads")
                                : AnswerText(answer);
  };
  ScoresPage read;
  BoardRow row;
  if (!above) {
    const std::string why = page("limit=1", &read, nullptr);
    if (!why.empty()) return fail(why);
    if (read.rows.empty()) return fail("it lists no run yet");
    row = read.rows[0];
  } else {
    bool missing = false;
    const std::string why = page("around=" + QueryValue(player), &read, &missing);
    if (why.empty()) {
      // The run above the name's best; the name's own when it is first.
      row = read.rows[read.around > 0 ? read.around - 1 : 0];
    } else if (!missing) {
      return fail(why);
    } else {
      // The name has no run listed: the board's last row, page after page.
      std::string query = "limit=100";
      for (;;) {
        const std::string page_why = page(query, &read, nullptr);
        if (!page_why.empty()) return fail(page_why);
        if (!read.rows.empty()) row = read.rows.back();
        if (read.next.empty()) break;
        query = "limit=100&after=" + QueryValue(read.next);
      }
      if (row.id == 0) return fail("it lists no run yet");
    }
  }
  ghost->where = root + "api/runs/" + std::to_string(row.id) + "/demo";
  ghost->whose =
      row.name + "'s run " + std::to_string(row.id) + ", score " + std::to_string(row.score);
  const HttpAnswer demo =
      HttpRequest(ghost->where, nullptr, SecondsUntil(deadline), never, BOARD_GHOST_MAX_BYTES);
  if (demo.status != 200) return fail(ghost->whose + ": " + AnswerText(demo));
  if (demo.body.empty()) return fail(ghost->whose + ": its demo is empty");
  ghost->demo = demo.body;
  return true;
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
  // A report under way is given up; a ticket asked for is not wanted any
  // more; a run under way gives up and is kept.
  {
    std::lock_guard lock(board->mutex);
    board->reports_end = true;
  }
  board->report_changed.notify_all();
  board->network.Stop();
  board->reports.join();
  // Runs whose turn never came.
  for (const OfferedRun& run : board->runs) {
    Tell("the board has not answered; " +
         KeepBoardRun(board->url, board->name, run.ticket, run.demo));
  }
  delete board;
  board = nullptr;
}
