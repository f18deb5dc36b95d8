// Where the board keeps its tickets and runs. The server speaks to this
// interface only, so that another database can stand beside SQLite: runs
// wait in a queue in the store itself, and whoever verifies takes them from
// there. The SQL the stores send is in queries.h.
//
// How each store claims a run for its replay:
// - SQLite (one process, one connection, each call under the store's
//   mutex): the claim is the run's status. ClaimRun turns the oldest
//   `queued` run `verifying` with one UPDATE ... RETURNING, committed at
//   once; the verdict writes `listed` or `refused` over it. A claim outlives
//   a process stopped during the replay, so RequeueUnfinished turns
//   `verifying` runs back to `queued` when the server starts. A ticket is
//   taken and its run queued in one BEGIN IMMEDIATE transaction: the write
//   lock is held from the ticket's reading to the run's queueing.
// - PostgreSQL (any number of servers on one database): the claim is the
//   run's row lock. ClaimRun reads the oldest `queued` run with SELECT ...
//   FOR UPDATE SKIP LOCKED in a transaction left open, on a connection kept
//   for the replays, until the verdict is written and committed in that same
//   transaction. The status stays `queued` meanwhile; other servers pass
//   over the locked row. When the holder dies its connection closes (or is
//   cut after 60 s idle in the transaction), PostgreSQL rolls the claim back
//   and the run is there for the next verifier: RequeueUnfinished has
//   nothing to do. A ticket is read FOR UPDATE in the transaction that
//   queues its run, so a second run offering it at once waits, then finds
//   it used.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Where a run is on its way to the board. Stored, and answered in the API's
// JSON, as the text RunStatusText gives.
enum class RunStatus {
  Queued,     // waiting for its replay (with PostgreSQL also while replayed)
  Verifying,  // claimed for its replay (SQLite)
  Listed,     // replayed and on the board
  Refused,    // replayed and turned away, with the reason
};

// "queued", "verifying", "listed" or "refused".
const char* RunStatusText(RunStatus status);
// The status written `text`; none for a text that is no status.
std::optional<RunStatus> RunStatusNamed(std::string_view text);
// The status stored as `text` for the run `id`; throws for a text that is no
// status (a database written by something else).
RunStatus StoredStatus(std::string_view text, int64_t id);
// Whether the replay has given its verdict: listed or refused.
bool Judged(RunStatus status);

// A run as the board knows it.
struct StoredRun {
  int64_t id = 0;
  std::string name;
  RunStatus status = RunStatus::Queued;
  int score = 0;  // listed runs only, as the replay gave them
  int stage = 0;
  int64_t frames = 0;
  int64_t submitted = 0;  // calendar seconds (UTC)
  std::string error;      // refused runs: why
};

// The rows above and below a name's best that `around` answers.
inline constexpr int64_t ROWS_AROUND_BEST = 10;

// A name's best with the board's rows around it.
struct BestAround {
  std::vector<StoredRun> rows;  // in the board's order
  size_t best = 0;              // rows[best] is the name's
  int64_t rank = 0;             // its place on the board, from 1
};

// A run waiting for its replay.
struct QueuedRun {
  int64_t id = 0;
  std::string demo;
};

// A ticket as kept.
struct TicketRow {
  int64_t clock = 0;    // the calendar second its run's clock must start at
  int64_t expires = 0;  // calendar seconds: good until before this second
  bool used = false;
};

// What came of offering a ticket with a run.
enum class TicketCheck {
  Taken,       // the ticket was good: it is used now, and the run queued
  Unknown,     // never issued (or forgotten long after it expired)
  Used,        // taken by an earlier run
  Expired,     // older than its lifetime
  OtherClock,  // the demo's clock is not the ticket's
  Resent,      // taken before by this very run (the same demo sent again)
};

// The database cannot do what was asked, for a cause that outlasts the
// request: the disk is full, the database is read-only or does not answer.
// Answered 503; `/healthz` says unhealthy while writes fail so.
class StoreUnavailable : public std::runtime_error {
 public:
  // `cause` in a few words ("the disk is full"), `detail` the database's own
  // message for the log.
  StoreUnavailable(const std::string& cause, const std::string& detail)
      : std::runtime_error(cause + " (" + detail + ")"), cause_(cause) {}
  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

// How long a refused run keeps its demo by default (its reason and its size
// are kept for good).
inline constexpr int64_t REFUSED_DEMO_SECONDS = 7 * 86400;

// The ticket rule, the same for every store: whether the ticket `row` (none
// when there is no such ticket) may be taken at the calendar second `now` by
// a run whose clock starts at `run_clock`. Taken when it may; otherwise the
// first fault in the order of TicketCheck.
TicketCheck DecideTicket(const std::optional<TicketRow>& row, int64_t now, int64_t run_clock);

// The rows of SQL_BEST_AROUND, read by a store: `rows` holds the name's
// best (of id `best`, `ahead` names ahead of it) and rows of either side in
// any order. Puts them in the board's order and keeps at most `limit` on
// each side of the best, the nearest.
BestAround ArrangeAround(std::vector<StoredRun> rows, int64_t best, int64_t ahead, int64_t limit);

class Store {
 public:
  virtual ~Store() = default;

  // Keeps a new ticket; tickets long expired are forgotten on the way.
  virtual void AddTicket(const std::string& ticket, int64_t clock, int64_t expires,
                         int64_t now) = 0;
  // Takes the ticket for a run whose demo starts its clock at `clock` and, in
  // the same step, queues the run. `id` is the run's when Taken, and the
  // earlier run's when Resent: a ticket used by a run with this very demo.
  virtual TicketCheck TakeTicket(const std::string& ticket, int64_t clock, int64_t now,
                                 const std::string& name, const std::string& demo, int64_t* id) = 0;

  // Takes the oldest queued run for verifying (see above); false when none
  // waits. One thread claims, and gives each run it claimed its verdict
  // (ListRun or RefuseRun) before it claims the next.
  virtual bool ClaimRun(QueuedRun* run) = 0;
  virtual void ListRun(int64_t id, int score, int stage, int64_t frames) = 0;
  virtual void RefuseRun(int64_t id, const std::string& error) = 0;
  // Puts back in the queue the runs whose verifying never finished (the
  // process stopped during it); called at start. A store whose claims end
  // with their holder has nothing to do here.
  virtual void RequeueUnfinished() = 0;
  // Removes the demos of at most `count` runs refused before the calendar
  // second `before`, the oldest first; how many it removed.
  virtual int64_t ForgetRefusedDemos(int64_t before, int64_t count) = 0;

  virtual std::optional<StoredRun> FindRun(int64_t id) = 0;
  // The demo of a listed run.
  virtual std::optional<std::string> ListedDemo(int64_t id) = 0;
  // The board, best first: each name's best listed run (ties: the earlier).
  virtual std::vector<StoredRun> Board(int64_t limit, int64_t offset) = 0;
  // At most `limit` of the board's rows after the place of a run of `score`
  // and `id` (it left out), in the board's order; or, not `after`, those
  // before it, the nearest first.
  virtual std::vector<StoredRun> BoardBeside(int64_t limit, int score, int64_t id, bool after) = 0;
  // The best of the name `name`, as the board lists it, with its rank and at
  // most ROWS_AROUND_BEST of the board's rows on each side; none when it has
  // none.
  virtual std::optional<BestAround> BestWithRowsAround(const std::string& name) = 0;
  // The place a listed run takes on the board against every other name's
  // best, from 1.
  virtual int64_t Rank(int64_t id) = 0;
  // Why the database does not answer a read; empty while it does.
  virtual std::string ReadFault() = 0;

  // What is wrong with the database, empty when nothing is: the cause of
  // the last write when it failed (until one succeeds), else ReadFault's.
  std::string Trouble();

 protected:
  // Calls `write` and keeps how it went, for Trouble.
  template <typename Write>
  auto Writing(Write&& write) -> decltype(write()) {
    if constexpr (std::is_void_v<decltype(write())>) {
      Attempting(write);
      NoteWrite({});
    } else {
      auto result = Attempting(write);
      NoteWrite({});
      return result;
    }
  }
  // Calls `write` and keeps its fault, when it fails so; the caller tells
  // NoteWrite when it wrote (a write that found nothing to change may have
  // succeeded on a full disk).
  template <typename Write>
  auto Attempting(Write&& write) -> decltype(write()) {
    try {
      return write();
    } catch (const StoreUnavailable& e) {
      NoteWrite(e.what());
      throw;
    }
  }
  // The cause of the last write's fault; empty when it succeeded.
  void NoteWrite(const std::string& fault);

 private:
  std::mutex write_mutex_;
  std::string write_fault_;
};
