#include "postgres_store.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <pqxx/pqxx>
#include <stdexcept>
#include <string>
#include <vector>

#include "names.h"
#include "queries.h"

namespace {

// A claimed run stays `queued`: the claim is its row's lock (see store.h).
constexpr RunStatus kClaimed = RunStatus::Queued;

// The advisory lock under which one server at a time brings the schema up
// to date: the letters "RUNGS" as a number, the board's alone.
constexpr int64_t kMigrationLock = 0x52554e4753;

// How long a run stays claimed by a verifier that stopped answering (its
// machine lost) before PostgreSQL ends the claim and the run is queued again.
// A replay takes well under a second.
constexpr const char* kClaimTimeout = "SET idle_in_transaction_session_timeout = '60s'";

// The ticket offered with a run, its row locked to the end of the
// transaction: a second run offering the same ticket at once, on any
// server, waits and finds it used.
const std::string kFindTicketLocked = std::string(SQL_FIND_TICKET) + " FOR UPDATE";

// The connections that the requests share, at most this many at once.
constexpr size_t kConnectionsMax = 8;

// A statement the board's reads or verdicts send most, prepared on each
// connection as it is made, so that it is parsed once for the connection's
// life, not on every request. libpqxx sends the preparation with its first
// use, so a connection made before the schema's tables may name them.
struct Kept {
  const char* name;
  const char* sql;
};
constexpr Kept kFindRun{"find_run", SQL_FIND_RUN};
constexpr Kept kBoard{"board", SQL_BOARD};
constexpr Kept kBoardAfter{"board_after", SQL_BOARD_AFTER};
constexpr Kept kBoardBefore{"board_before", SQL_BOARD_BEFORE};
constexpr Kept kBestAround{"best_around", SQL_BEST_AROUND};
constexpr Kept kAhead{"ahead", SQL_AHEAD};
constexpr Kept kListRun{"list_run", SQL_LIST_RUN};
constexpr Kept kKeepBest{"keep_best", SQL_KEEP_BEST};
// Those of the requests' connections, and of the verifier's.
constexpr Kept kReadsKept[] = {kFindRun, kBoard, kBoardAfter, kBoardBefore, kBestAround, kAhead};
constexpr Kept kVerdictsKept[] = {kListRun, kKeepBest};

template <size_t N>
void Prepare(pqxx::connection& connection, const Kept (&statements)[N]) {
  for (const Kept& kept : statements) connection.prepare(kept.name, kept.sql);
}

// Connections kept open for the requests: taken by one thread at a time and
// given back; one that broke is dropped, and a new one made when needed.
class Connections {
 public:
  explicit Connections(std::string address) : address_(std::move(address)) {}

  std::unique_ptr<pqxx::connection> Take() {
    std::unique_lock lock(mutex_);
    given_back_.wait(lock, [&] { return !idle_.empty() || open_ < kConnectionsMax; });
    if (!idle_.empty()) {
      std::unique_ptr<pqxx::connection> connection = std::move(idle_.back());
      idle_.pop_back();
      return connection;
    }
    ++open_;
    lock.unlock();
    try {
      auto connection = std::make_unique<pqxx::connection>(address_);
      Prepare(*connection, kReadsKept);
      return connection;
    } catch (...) {
      lock.lock();
      --open_;
      given_back_.notify_one();
      throw;
    }
  }

  // The database went away (restarted, or a failover): the idle
  // connections are as broken as the one that failed.
  void ForgetIdle() {
    std::lock_guard lock(mutex_);
    open_ -= idle_.size();
    idle_.clear();
    given_back_.notify_all();
  }

  void GiveBack(std::unique_ptr<pqxx::connection> connection) {
    std::lock_guard lock(mutex_);
    if (connection->is_open()) {
      idle_.push_back(std::move(connection));
    } else {
      --open_;
    }
    given_back_.notify_one();
  }

  const std::string& address() const { return address_; }

 private:
  const std::string address_;
  std::mutex mutex_;
  std::condition_variable given_back_;
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
  size_t open_ = 0;
};

// A connection taken for one call of the store.
class Borrowed {
 public:
  explicit Borrowed(Connections* connections)
      : connections_(connections), connection_(connections->Take()) {}
  ~Borrowed() { connections_->GiveBack(std::move(connection_)); }
  Borrowed(const Borrowed&) = delete;
  Borrowed& operator=(const Borrowed&) = delete;
  pqxx::connection& operator*() { return *connection_; }

 private:
  Connections* connections_;
  std::unique_ptr<pqxx::connection> connection_;
};

// The cause of a fault of PostgreSQL's that outlasts the request, by its
// SQLSTATE; null for any other.
const char* CauseOf(const std::string& state) {
  if (state == "25006") return "the database is read-only";
  if (state == "53100") return "the database's disk is full";
  if (state.rfind("53", 0) == 0) return "the database is short of resources";
  if (state.rfind("57P", 0) == 0) return "the database is stopping or starting";
  if (state.rfind("08", 0) == 0) return "the database does not answer";
  return nullptr;
}

// A connection that gave this fault is of no more use: it is read-only
// (a standby after a failover, or the database set read-only since it was
// made), or the database is stopping.
bool Stale(const std::string& state) {
  return state == "25006" || state.rfind("57P", 0) == 0;
}

// Throws the PostgreSQL fault `e` again, as StoreUnavailable when its cause
// outlasts the request.
[[noreturn]] void Rethrow(const pqxx::sql_error& e) {
  if (const char* cause = CauseOf(e.sqlstate())) {
    std::string detail = std::string("PostgreSQL ") + e.sqlstate() + ": " + e.what();
    while (!detail.empty() && detail.back() == '\n') detail.pop_back();
    throw StoreUnavailable(cause, detail);
  }
  throw;
}

[[noreturn]] void Unanswered(const pqxx::broken_connection& e) {
  std::string detail = std::string("PostgreSQL: ") + e.what();
  while (!detail.empty() && detail.back() == '\n') detail.pop_back();
  throw StoreUnavailable("the database does not answer", detail);
}

// The facts of a run from the column `at` on: id, game, wall and paused
// seconds, slowed, attempts.
void FactsOf(const pqxx::row& row, int at, StoredRun* run) {
  run->game_seconds = row[at + 1].as<double>();
  run->wall_seconds = row[at + 2].as<double>();
  run->paused_seconds = row[at + 3].as<double>();
  run->slowed = row[at + 4].as<int>() != 0;
  run->attempts = row[at + 5].as<int64_t>();
}

std::optional<TicketRow> TicketOf(const pqxx::result& found) {
  if (found.empty()) return std::nullopt;
  const pqxx::row row = found[0];
  return TicketRow{row[0].as<int64_t>(),
                   row[1].as<int64_t>(),
                   row[2].as<int64_t>() != 0,
                   row[3].as<std::string>(),
                   row[4].as<std::string>() == TICKET_REPLACED,
                   row[5].as<int64_t>(),
                   row[6].as<int64_t>(),
                   row[7].as<int64_t>()};
}

StoredRun RowOf(const pqxx::row& row) {
  StoredRun run;
  run.id = row[0].as<int64_t>();
  run.name = row[1].as<std::string>();
  run.score = row[2].as<int>();
  run.stage = row[3].as<int>();
  run.frames = row[4].as<int64_t>();
  run.submitted = row[5].as<int64_t>();
  return run;
}

class PostgresStore : public Store {
 public:
  explicit PostgresStore(const std::string& address) : connections_(address) {}

  ~PostgresStore() override {
    claim_.reset();  // before its connection
  }

  // Calls `work` with a connection of the pool. A connection that broke
  // (the database restarted since it was made) is dropped with every idle
  // one, and `work` called once more on a new connection: nothing of the
  // first call was committed. A fault that outlasts the request is thrown
  // as StoreUnavailable, and a connection it made useless dropped.
  template <typename Work>
  auto Use(Work&& work) {
    for (int attempt = 0;; ++attempt) {
      try {
        Borrowed connection(&connections_);
        try {
          return work(*connection);
        } catch (const pqxx::sql_error& e) {
          if (Stale(e.sqlstate())) {
            (*connection).disconnect();
            connections_.ForgetIdle();
          }
          Rethrow(e);
        }
      } catch (const pqxx::broken_connection& e) {
        connections_.ForgetIdle();
        if (attempt > 0) Unanswered(e);
      }
    }
  }

  // Brings the schema up to date under the advisory lock, so that servers
  // started together migrate once: the others wait, then find it done.
  void Migrate() {
    Borrowed connection(&connections_);
    pqxx::work work(*connection);
    work.exec_params(POSTGRES_MIGRATION_LOCK, kMigrationLock);
    work.exec(SQL_MAKE_SCHEMA_VERSION);
    const auto version = work.exec1(SQL_SCHEMA_VERSION)[0].as<int64_t>();
    if (version > static_cast<int64_t>(POSTGRES_MIGRATIONS.size())) {
      throw std::runtime_error("the database has schema version " + std::to_string(version) +
                               ", newer than this server's " +
                               std::to_string(POSTGRES_MIGRATIONS.size()));
    }
    for (size_t step = static_cast<size_t>(version); step < POSTGRES_MIGRATIONS.size(); ++step) {
      work.exec(POSTGRES_MIGRATIONS[step]);
      if (POSTGRES_MIGRATIONS[step] == POSTGRES_NAMES_STEP) FillNames(work);
      work.exec_params(SQL_ADD_SCHEMA_VERSION, static_cast<int64_t>(step + 1));
    }
    work.commit();
  }

  std::string Where() {
    Borrowed connection(&connections_);
    return std::string("PostgreSQL database ") + (*connection).dbname() + " on " +
           ((*connection).hostname() ? (*connection).hostname() : "the local socket") + ":" +
           ((*connection).port() ? (*connection).port() : "");
  }

  int64_t AddTicket(const NewTicket& ticket, int64_t now) override {
    return Writing([&] {
      return Use([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        // Kept a day past their expiry, so a late run hears "expired".
        work.exec_params(SQL_FORGET_REPORTS, now - 86400);
        work.exec_params(SQL_FORGET_TICKETS, now - 86400);
        // The name's row first: two tickets of one name at once, on any
        // server, take turns, and the second replaces the first.
        work.exec_params0(SQL_ADD_NAME, ticket.skeleton, ticket.name);
        const pqxx::result counted = work.exec_params(SQL_COUNT_ATTEMPT, ticket.skeleton);
        const int64_t attempts = counted.empty() ? 0 : counted[0][0].as<int64_t>();
        work.exec_params(SQL_REPLACE_TICKETS, ticket.name, TICKET_REPLACED, TICKET_LIVE);
        work.exec_params(SQL_ADD_TICKET, ticket.ticket, ticket.clock, ticket.expires, ticket.name,
                         ticket.issued_ms, TICKET_LIVE, ticket.key_hash);
        work.commit();
        return attempts;
      });
    });
  }

  ReportCheck AddReport(const std::string& ticket, const ProgressReport& report) override {
    return Writing([&] {
      return Use([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        const ReportCheck check =
            DecideReport(TicketOf(work.exec_params(kFindTicketLocked, ticket)), report.arrived_ms);
        if (check != ReportCheck::Kept) return check;
        work.exec_params0(SQL_ADD_REPORT, ticket, report.arrived_ms, report.frame,
                          static_cast<int>(report.paused), report.digest);
        work.exec_params0(SQL_COUNT_REPORT, ticket, report.arrived_ms);
        work.commit();
        return check;
      });
    });
  }

  std::optional<TicketPace> PaceOf(const std::string& ticket) override {
    const pqxx::result issued = Read(SQL_TICKET_ISSUED, ticket);
    if (issued.empty()) return std::nullopt;
    TicketPace pace;
    pace.issued_ms = issued[0][0].as<int64_t>();
    for (const pqxx::row& row : Read(SQL_REPORTS, ticket)) {
      pace.reports.push_back(ProgressReport{row[0].as<int64_t>(), row[1].as<int64_t>(),
                                            row[2].as<int>() != 0, row[3].as<std::string>()});
    }
    return pace;
  }

  TicketCheck TakeTicket(const std::string& ticket, int64_t clock, int64_t now_ms,
                         const std::string& name, const std::string& demo, int64_t* id) override {
    const int64_t now = now_ms / 1000;
    return Writing([&] {
      return Use([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        const TicketCheck check =
            DecideTicket(TicketOf(work.exec_params(kFindTicketLocked, ticket)), now, clock, name);
        if (check == TicketCheck::Used) {
          const pqxx::result used = work.exec_params(SQL_RUN_OF_TICKET, ticket, demo);
          if (!used.empty() && used[0][1].as<int>() == 1) {
            *id = used[0][0].as<int64_t>();
            return TicketCheck::Resent;
          }
        }
        if (check != TicketCheck::Taken) return check;
        work.exec_params0(SQL_USE_TICKET, ticket, TICKET_USED);
        *id = work.exec_params1(SQL_QUEUE_RUN, name, demo, now, RunStatusText(RunStatus::Queued),
                                ticket, static_cast<int64_t>(demo.size()), now_ms)[0]
                  .as<int64_t>();
        work.commit();
        return TicketCheck::Taken;
      });
    });
  }

  // A claim is the row's lock in a transaction kept open on a connection of
  // the verifier's own until the verdict is written: no other server takes
  // the run meanwhile (SKIP LOCKED passes over it), and when the claiming
  // process dies its connection closes, PostgreSQL rolls the transaction
  // back and the run is there for the next verifier to take.
  bool ClaimRun(QueuedRun* run) override {
    std::lock_guard lock(claim_mutex_);
    claim_.reset();  // a claim left without a verdict goes back to the queue
    return Writing([&] {
      for (int attempt = 0;; ++attempt) {
        try {
          return ClaimLocked(run);
        } catch (const pqxx::broken_connection& e) {
          // Made before the database restarted: once more on a new one.
          claim_.reset();
          claim_connection_.reset();
          if (attempt > 0) Unanswered(e);
        } catch (const pqxx::sql_error& e) {
          claim_.reset();
          if (Stale(e.sqlstate())) claim_connection_.reset();
          Rethrow(e);
        }
      }
    });
  }

  int64_t ListRun(int64_t id, const RunFacts& facts) override {
    int64_t copied = 0;
    Judge(id, [&](pqxx::work& work) {
      copied = 0;
      work.exec_params(POSTGRES_COPY_LOCK, facts.copy_key);
      const pqxx::result copy =
          work.exec_params(SQL_LISTED_COPY, facts.copy_key, RunStatusText(RunStatus::Listed), id);
      if (!copy.empty()) {
        copied = copy[0][0].as<int64_t>();
        work.exec_params0(SQL_REFUSE_RUN, id, RunStatusText(RunStatus::Refused), CopyError(copied),
                          RunStatusText(kClaimed));
        return;
      }
      // Two servers listing runs of one new name at once take turns on its
      // row: the second finds it owned.
      work.exec_params0(SQL_OWN_NAME, id);
      const pqxx::result another = work.exec_params(SQL_OWNED_BY_ANOTHER, id);
      if (!another.empty()) {
        work.exec_params0(SQL_REFUSE_RUN, id, RunStatusText(RunStatus::Refused),
                          NameTakenMeanwhile(another[0][0].as<std::string>()),
                          RunStatusText(kClaimed));
        copied = LIST_NAME_TAKEN;
        return;
      }
      work.exec_prepared0(kListRun.name, id, RunStatusText(RunStatus::Listed), facts.score,
                          facts.stage, facts.frames, RunStatusText(kClaimed), facts.anchor,
                          facts.copy_key, facts.game_seconds, facts.wall_seconds,
                          facts.paused_seconds, static_cast<int>(facts.slowed));
      work.exec_prepared0(kKeepBest.name, id, RunStatusText(RunStatus::Listed));
    });
    return copied;
  }

  void RefuseRun(int64_t id, const std::string& error) override {
    Judge(id, [&](pqxx::work& work) {
      work.exec_params0(SQL_REFUSE_RUN, id, RunStatusText(RunStatus::Refused), error,
                        RunStatusText(kClaimed));
    });
  }

  // Nothing to do: a claim never outlives its holder (see ClaimRun).
  void RequeueUnfinished() override {}

  int64_t ForgetRefusedDemos(int64_t before, int64_t count) override {
    return Writing([&] {
      return Use([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        const pqxx::result done =
            work.exec_params(SQL_FORGET_DEMOS, RunStatusText(RunStatus::Refused), before, count);
        work.commit();
        return static_cast<int64_t>(done.affected_rows());
      });
    });
  }

  std::optional<StoredRun> FindRun(int64_t id) override {
    const pqxx::result found = ReadKept(kFindRun, id);
    if (found.empty()) return std::nullopt;
    StoredRun run = RowOf(found[0]);
    run.status = StoredStatus(found[0][6].as<std::string>(), id);
    run.error = found[0][7].as<std::string>();
    FactsOf(found[0], 8, &run);
    return run;
  }

  std::optional<std::string> ListedDemo(int64_t id) override {
    const pqxx::result found = Read(SQL_LISTED_DEMO, id, RunStatusText(RunStatus::Listed));
    if (found.empty()) return std::nullopt;
    return found[0][0].as<std::string>();
  }

  std::vector<StoredRun> Board(int64_t limit, int64_t offset) override {
    const pqxx::result found = ReadKept(kBoard, limit, offset);
    std::vector<StoredRun> rows;
    for (const pqxx::row& row : found) {
      rows.push_back(RowOf(row));
      rows.back().status = RunStatus::Listed;
    }
    return rows;
  }

  std::vector<StoredRun> BoardBeside(int64_t limit, int score, int64_t id, bool after) override {
    const pqxx::result found = ReadKept(after ? kBoardAfter : kBoardBefore, score, id, limit);
    std::vector<StoredRun> rows;
    for (const pqxx::row& row : found) {
      rows.push_back(RowOf(row));
      rows.back().status = RunStatus::Listed;
    }
    return rows;
  }

  std::optional<BestAround> BestWithRowsAround(const std::string& name) override {
    const pqxx::result found = ReadKept(kBestAround, name);
    std::vector<StoredRun> runs;
    int64_t best = 0;
    int64_t ahead = -1;
    for (const pqxx::row& row : found) {
      runs.push_back(RowOf(row));
      runs.back().status = RunStatus::Listed;
      if (row[6].as<int64_t>() >= 0) {
        best = runs.back().id;
        ahead = row[6].as<int64_t>();
      }
    }
    if (ahead < 0) return std::nullopt;
    return ArrangeAround(std::move(runs), best, ahead, ROWS_AROUND_BEST);
  }

  int64_t Rank(int64_t id) override {
    const pqxx::result ahead = ReadKept(kAhead, id);
    return (ahead.empty() ? 0 : ahead[0][0].as<int64_t>()) + 1;
  }

  std::vector<StoredRun> SlowedBoard(int64_t limit, int64_t offset) override {
    const pqxx::result found =
        Read(SQL_SLOWED_BOARD, RunStatusText(RunStatus::Listed), 1, limit, offset);
    std::vector<StoredRun> rows;
    for (const pqxx::row& row : found) {
      rows.push_back(RowOf(row));
      rows.back().status = RunStatus::Listed;
    }
    return rows;
  }

  int64_t SlowedRank(int64_t id) override {
    const pqxx::result ahead = Read(SQL_SLOWED_AHEAD, RunStatusText(RunStatus::Listed), 1, id);
    return (ahead.empty() ? 0 : ahead[0][0].as<int64_t>()) + 1;
  }

  void AddRunFacts(std::vector<StoredRun>* rows) override {
    if (rows->empty()) return;
    std::string ids = "{";
    for (const StoredRun& run : *rows) {
      if (ids.size() > 1) ids += ',';
      ids += std::to_string(run.id);
    }
    ids += '}';
    for (const pqxx::row& row : Read(POSTGRES_RUN_FACTS, ids)) {
      for (StoredRun& run : *rows) {
        if (run.id == row[0].as<int64_t>()) FactsOf(row, 0, &run);
      }
    }
  }

  std::optional<NameRow> FindName(const std::string& skeleton) override {
    const pqxx::result found = Read(SQL_FIND_NAME, skeleton);
    if (found.empty()) return std::nullopt;
    return NameRow{found[0][0].as<std::string>(), found[0][1].as<std::string>(),
                   found[0][2].as<int>() != 0};
  }

  std::string KeepName(const std::string& skeleton, const std::string& spelling) override {
    return Writing([&] {
      return Use([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        work.exec_params0(SQL_ADD_NAME, skeleton, spelling);
        const pqxx::result kept = work.exec_params(SQL_FIND_NAME, skeleton);
        work.commit();
        // None when the spelling is another skeleton's (of an older ICU).
        return kept.empty() ? spelling : kept[0][0].as<std::string>();
      });
    });
  }

  void SetTicketKey(const std::string& ticket, const std::string& key_hash) override {
    Writing([&] {
      Use([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        work.exec_params0(SQL_SET_TICKET_KEY, ticket, key_hash);
        work.commit();
      });
    });
  }

  std::optional<TicketKey> FindTicketKey(const std::string& ticket) override {
    const pqxx::result found = Read(SQL_FIND_TICKET_KEY, ticket);
    if (found.empty()) return std::nullopt;
    return TicketKey{found[0][0].as<std::string>(), found[0][1].as<std::string>()};
  }

  bool RunHidden(int64_t id) override { return !Read(SQL_RUN_HIDDEN, id).empty(); }

  std::optional<std::string> HideRun(int64_t id, bool hidden) override {
    return Hiding(SQL_HIDE_RUN, id, hidden);
  }

  std::optional<std::string> HideName(const std::string& skeleton, bool hidden) override {
    return Hiding(SQL_HIDE_NAME, skeleton, hidden);
  }

  std::optional<std::string> ReleaseName(const std::string& skeleton) override {
    return Writing([&] {
      return Use([&](pqxx::connection& connection) {
        pqxx::work work(connection);
        const pqxx::result done = work.exec_params(SQL_RELEASE_NAME, skeleton);
        work.commit();
        return done.empty() ? std::nullopt
                            : std::optional<std::string>(done[0][0].as<std::string>());
      });
    });
  }

  std::string ReadFault() override {
    try {
      Read(SQL_ANSWER);
      return {};
    } catch (const std::exception& e) {
      return e.what();
    }
  }

 private:
  bool ClaimLocked(QueuedRun* run) {
    if (!claim_connection_ || !claim_connection_->is_open()) {
      claim_connection_ = std::make_unique<pqxx::connection>(connections_.address());
      Prepare(*claim_connection_, kVerdictsKept);
      pqxx::nontransaction setting(*claim_connection_);
      setting.exec(kClaimTimeout);
    }
    auto work = std::make_unique<pqxx::work>(*claim_connection_);
    const pqxx::result found = work->exec_params(POSTGRES_CLAIM_RUN, RunStatusText(kClaimed));
    if (found.empty()) return false;
    run->id = found[0][0].as<int64_t>();
    run->demo = found[0][1].as<std::string>();
    run->ticket = found[0][2].as<std::string>();
    run->submitted_ms = found[0][3].as<int64_t>();
    claim_ = std::move(work);
    claimed_ = run->id;
    return true;
  }

  // Hides or shows what `sql` names by `what`, and finds its name's best
  // again, in one transaction; the name, none when there is nothing of
  // that name.
  template <typename What>
  std::optional<std::string> Hiding(const char* sql, const What& what, bool hidden) {
    return Writing([&] {
      return Use([&](pqxx::connection& connection) -> std::optional<std::string> {
        pqxx::work work(connection);
        const pqxx::result done = work.exec_params(sql, what, hidden ? 1 : 0);
        if (done.empty()) return std::nullopt;
        const std::string name = done[0][0].as<std::string>();
        FindBest(work, name);
        work.commit();
        return name;
      });
    });
  }

  // The best of the name `name`, found again from its runs.
  static void FindBest(pqxx::work& work, const std::string& name) {
    work.exec_params0(SQL_FORGET_BEST, name);
    work.exec_params0(SQL_FIND_BEST, name, RunStatusText(RunStatus::Listed));
  }

  // The names of the runs sent before the board knew names by their
  // skeletons: each gets its row, spelled as its first run; the runs of a
  // look-alike sent later go under that spelling, and one best is kept.
  static void FillNames(pqxx::work& work) {
    std::map<std::string, std::string> spellings;  // by skeleton
    std::vector<std::string> merged;
    std::string skeletons;
    std::string firsts;
    for (const pqxx::row& row : work.exec(SQL_NAMES_OF_RUNS)) {
      const std::string name = row[0].as<std::string>();
      const std::string skeleton = NameSkeleton(name);
      if (skeleton.empty()) throw std::runtime_error("the names' skeletons cannot be made here");
      const auto [kept, added] = spellings.emplace(skeleton, name);
      if (added) {
        if (spellings.size() > 1) {
          skeletons += '\n';
          firsts += '\n';
        }
        skeletons += skeleton;
        firsts += name;
        continue;
      }
      work.exec_params0(SQL_FORGET_BEST, name);
      work.exec_params0(SQL_RENAME_RUNS, name, kept->second);
      merged.push_back(kept->second);
    }
    if (!spellings.empty()) work.exec_params0(POSTGRES_ADD_NAMES, skeletons, firsts);
    for (const std::string& spelling : merged) FindBest(work, spelling);
    work.exec0(SQL_RUNS_AS_ATTEMPTS);
  }

  // The rows of one statement that only reads.
  template <typename... Values>
  pqxx::result Read(const std::string& sql, const Values&... values) {
    return Use([&](pqxx::connection& connection) {
      pqxx::nontransaction work(connection);
      return work.exec_params(sql, values...);
    });
  }
  // The same, of one of kReadsKept.
  template <typename... Values>
  pqxx::result ReadKept(const Kept& kept, const Values&... values) {
    return Use([&](pqxx::connection& connection) {
      pqxx::nontransaction work(connection);
      return work.exec_prepared(kept.name, values...);
    });
  }

  // Writes the verdict of the run `id` with `write` and ends its claim.
  // A verdict that cannot be written leaves the run queued, for the next
  // claim.
  template <typename Write>
  void Judge(int64_t id, Write&& write) {
    std::lock_guard lock(claim_mutex_);
    if (!claim_ || claimed_ != id) {
      throw std::logic_error("a verdict for run " + std::to_string(id) + ", which is not claimed");
    }
    Writing([&] {
      try {
        write(*claim_);
        claim_->commit();
        claim_.reset();
      } catch (const pqxx::broken_connection& e) {
        claim_.reset();
        claim_connection_.reset();
        Unanswered(e);
      } catch (const pqxx::sql_error& e) {
        claim_.reset();
        if (Stale(e.sqlstate())) claim_connection_.reset();
        Rethrow(e);
      } catch (...) {
        claim_.reset();
        throw;
      }
    });
  }

  Connections connections_;
  std::mutex claim_mutex_;
  std::unique_ptr<pqxx::connection> claim_connection_;
  std::unique_ptr<pqxx::work> claim_;
  int64_t claimed_ = 0;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& address, std::string* where,
                                         std::string* error) {
  try {
    auto store = std::make_unique<PostgresStore>(address);
    store->Migrate();
    *where = store->Where();
    return store;
  } catch (const std::exception& e) {
    *error = std::string("PostgreSQL: ") + e.what();
    while (!error->empty() && error->back() == '\n') error->pop_back();
    return nullptr;
  }
}
