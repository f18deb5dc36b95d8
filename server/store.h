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
  // Listed runs: the tickets its name took, and its pace (runs listed before
  // the board kept paces have game time alone).
  int64_t attempts = 0;
  double game_seconds = 0;
  double wall_seconds = 0;
  double paused_seconds = 0;
  bool slowed = false;  // listed on the slowed list only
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
  std::string ticket;        // empty for a run queued before tickets had reports
  int64_t submitted_ms = 0;  // when it came, in calendar milliseconds
};

// A new ticket, as kept.
struct NewTicket {
  std::string ticket;
  int64_t clock = 0;      // the calendar second its run's game starts at
  int64_t expires = 0;    // calendar seconds: good until before this second
  std::string name;       // the name it is an attempt of: its spelling (KeepName)
  int64_t issued_ms = 0;  // calendar milliseconds
  std::string skeleton;   // the name's skeleton (names.h), whose attempts count it
  std::string key_hash;   // the owner key's SHA-256 it carries; empty for none
};

// A ticket as kept.
struct TicketRow {
  int64_t clock = 0;    // the calendar second its run's game starts at
  int64_t expires = 0;  // calendar seconds: good until before this second
  bool used = false;
  std::string name;        // the name it was taken for
  bool replaced = false;   // ended by a later ticket of its name
  int64_t issued_ms = 0;   // calendar milliseconds
  int64_t started_ms = 0;  // its first report's arrival; 0 before it
  int64_t reports = 0;     // the reports kept so far
};

// A ticket's state as stored: "live" (not yet used), "used" or "replaced"
// (by a later ticket of its name).
inline constexpr const char* TICKET_LIVE = "live";
inline constexpr const char* TICKET_USED = "used";
inline constexpr const char* TICKET_REPLACED = "replaced";

// A name as kept (names.h): found by its skeleton.
struct NameRow {
  std::string spelling;    // as the board lists it: its first run's
  std::string owner_hash;  // SHA-256 of its owner's key; empty while not owned
  bool hidden = false;     // by the operator: none of its runs is shown
};

// The name a ticket was given for, and the owner key it carries.
struct TicketKey {
  std::string name;      // as the ticket keeps it: its name's spelling
  std::string key_hash;  // empty: it carries no key
};

// What came of offering a ticket with a run.
enum class TicketCheck {
  Taken,       // the ticket was good: it is used now, and the run queued
  Unknown,     // never issued (or forgotten long after it expired)
  Used,        // taken by an earlier run
  Replaced,    // ended by a later ticket of its name
  Expired,     // older than its lifetime
  NotStarted,  // its game did not start (no report) within the start window
  OtherName,   // the run's name is not the ticket's
  OtherClock,  // the demo's clock is not the ticket's
  Resent,      // taken before by this very run (the same demo sent again)
};

// A progress report, as kept.
struct ProgressReport {
  int64_t arrived_ms = 0;  // the server's calendar clock, in milliseconds
  int64_t frame = 0;       // the last frame of the demo it sent
  bool paused = false;     // the game is paused from this report on
  std::string digest;      // the digest of that demo's events (DemoDigestUpTo)
};

// What came of a progress report on a ticket.
enum class ReportCheck {
  Kept,
  Unknown,     // as TicketCheck
  Used,        // its run came already
  Replaced,    // as TicketCheck
  Expired,     // as TicketCheck
  NotStarted,  // the first report came after the start window
  TooMany,     // more than a report a second on average, or REPORTS_MAX in all
};

// A ticket's reports, as the verdict reads them.
struct TicketPace {
  int64_t issued_ms = 0;
  std::vector<ProgressReport> reports;  // in the order they came
};

// What the replay and the reports give a run that may be listed.
struct RunFacts {
  int score = 0;
  int stage = 0;
  int64_t frames = 0;
  int64_t anchor = 0;    // the frame its game starts, where its clock is set
  std::string copy_key;  // CopyKey: the same for a copy of the run
  double game_seconds = 0;
  double wall_seconds = 0;
  double paused_seconds = 0;
  bool slowed = false;
};

// A ticket's game starts within this many seconds of its issue (its first
// report comes by then).
inline constexpr int64_t START_WINDOW_SECONDS = 300;
// The reports a ticket takes: at most REPORTS_MAX, and at most
// REPORTS_AHEAD more than the seconds since its first report.
inline constexpr int64_t REPORTS_MAX = 2000;
inline constexpr int64_t REPORTS_AHEAD = 10;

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
TicketCheck DecideTicket(const std::optional<TicketRow>& row, int64_t now, int64_t run_clock,
                         const std::string& name);
// The report rule: whether the ticket `row` takes a report at the calendar
// millisecond `now_ms`. Kept when it does; otherwise the first fault in the
// order of ReportCheck.
ReportCheck DecideReport(const std::optional<TicketRow>& row, int64_t now_ms);
// Why a run is refused as the copy of the listed run `id`.
std::string CopyError(int64_t id);

// Why a run is refused whose name another player came to own while it
// waited for its replay.
std::string NameTakenMeanwhile(const std::string& name);
// What ListRun returns for a run refused so.
inline constexpr int64_t LIST_NAME_TAKEN = -1;

// The rows of SQL_BEST_AROUND, read by a store: `rows` holds the name's
// best (of id `best`, `ahead` names ahead of it) and rows of either side in
// any order. Puts them in the board's order and keeps at most `limit` on
// each side of the best, the nearest.
BestAround ArrangeAround(std::vector<StoredRun> rows, int64_t best, int64_t ahead, int64_t limit);

class Store {
 public:
  virtual ~Store() = default;

  // Keeps a new ticket of its name, in one step: the name's live ticket is
  // replaced, and the new one counted as an attempt of the name. Returns
  // the name's attempts with it. Tickets long expired are forgotten on the
  // way, with their reports.
  virtual int64_t AddTicket(const NewTicket& ticket, int64_t now) = 0;
  // Takes the ticket for a run of `name` whose demo sets its clock to
  // `clock` and, in the same step, queues the run (come at `now_ms`). `id`
  // is the run's when Taken, and the earlier run's when Resent: a ticket
  // used by a run with this very demo.
  virtual TicketCheck TakeTicket(const std::string& ticket, int64_t clock, int64_t now_ms,
                                 const std::string& name, const std::string& demo, int64_t* id) = 0;
  // Keeps a progress report on the ticket, when DecideReport takes it.
  virtual ReportCheck AddReport(const std::string& ticket, const ProgressReport& report) = 0;
  // The ticket's issue and reports; none for no such ticket.
  virtual std::optional<TicketPace> PaceOf(const std::string& ticket) = 0;

  // Takes the oldest queued run for verifying (see above); false when none
  // waits. One thread claims, and gives each run it claimed its verdict
  // (ListRun or RefuseRun) before it claims the next.
  virtual bool ClaimRun(QueuedRun* run) = 0;
  // Lists the run with what its replay gave and, in the same transaction,
  // makes its name its owner's (the key its ticket carries) when no one owns
  // it yet. Unless a listed run has its copy key: then it is refused as that
  // run's copy, whose id is returned; or another key owns its name (taken
  // while the run waited): then it is refused, and LIST_NAME_TAKEN returned.
  // 0 when listed. A slowed run is listed on the slowed list alone.
  virtual int64_t ListRun(int64_t id, const RunFacts& facts) = 0;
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
  // The slowed list, best first: each name's best slowed run; and the place
  // a slowed run takes on it.
  virtual std::vector<StoredRun> SlowedBoard(int64_t limit, int64_t offset) = 0;
  virtual int64_t SlowedRank(int64_t id) = 0;
  // Fills the attempts and the pace of the runs `rows` (read from the board).
  virtual void AddRunFacts(std::vector<StoredRun>* rows) = 0;

  // The names (names.h), by their skeletons.
  virtual std::optional<NameRow> FindName(const std::string& skeleton) = 0;
  // The spelling of the name of `skeleton`: its own when it has one, else
  // `spelling`, kept as its own from now on (unless another skeleton holds
  // that spelling).
  virtual std::string KeepName(const std::string& skeleton, const std::string& spelling) = 0;
  // Gives the ticket the owner key's hash `key_hash`.
  virtual void SetTicketKey(const std::string& ticket, const std::string& key_hash) = 0;
  // The name and key of the ticket; none when there is no such ticket.
  virtual std::optional<TicketKey> FindTicketKey(const std::string& ticket) = 0;
  // Whether the operator hid the run, or its name.
  virtual bool RunHidden(int64_t id) = 0;
  // The operator's: hides the run `id` (or shows it again), and the board
  // lists its name's best unhidden run; its name, none when there is no
  // such run.
  virtual std::optional<std::string> HideRun(int64_t id, bool hidden) = 0;
  // Hides the name of `skeleton`, every run of it, or shows it again; its
  // spelling, none when there is no such name.
  virtual std::optional<std::string> HideName(const std::string& skeleton, bool hidden) = 0;
  // Forgets the name's owner: the next run of it listed makes it its
  // player's. Its spelling, none when there is no such name.
  virtual std::optional<std::string> ReleaseName(const std::string& skeleton) = 0;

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
