#include "sqlite_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "names.h"
#include "queries.h"

namespace {

// A claimed run is `verifying` until its verdict (see store.h).
constexpr RunStatus kClaimed = RunStatus::Verifying;

// The statement `sql` as SQLite reads it: each $N, the queries' numbered
// parameter, written ?N.
std::string InSqlite(const char* sql) {
  std::string text = sql;
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '$' && text[i + 1] >= '0' && text[i + 1] <= '9') text[i] = '?';
  }
  return text;
}

// Throws the last fault of `db`: StoreUnavailable when its cause is the
// disk's or the file's, which the next attempt may not have.
[[noreturn]] void ThrowFault(sqlite3* db) {
  const int code = sqlite3_extended_errcode(db) & 0xff;
  const std::string detail = std::string("SQLite: ") + sqlite3_errmsg(db);
  const char* cause = nullptr;
  switch (code) {
    case SQLITE_FULL:
      cause = "the disk is full";
      break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
      cause = "the database is read-only";
      break;
    case SQLITE_IOERR:
      cause = "the disk failed to read or write";
      break;
    case SQLITE_CANTOPEN:
      cause = "the database's files cannot be opened";
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      cause = "the database is locked by another process";
      break;
    case SQLITE_NOMEM:
      cause = "the server is out of memory";
      break;
    default:
      throw std::runtime_error(detail);
  }
  throw StoreUnavailable(cause, detail);
}

// One statement's run: prepared for it and finalized after, or one of the
// store's kept statements (see SqliteStore::Kept), reset after.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    const std::string text = InSqlite(sql);
    if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
      Throw();
    }
  }
  Statement(sqlite3* db, sqlite3_stmt* kept) : db_(db), stmt_(kept), kept_(true) {}
  ~Statement() {
    if (kept_) {
      // Ends its read at once, so that it holds no snapshot of the log.
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    } else {
      sqlite3_finalize(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int i, int64_t value) {
    if (sqlite3_bind_int64(stmt_, i, value) != SQLITE_OK) Throw();
    return *this;
  }
  Statement& Bind(int i, const std::string& value) {
    if (sqlite3_bind_text(stmt_, i, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
      Throw();
    }
    return *this;
  }
  Statement& Bind(int i, int value) { return Bind(i, static_cast<int64_t>(value)); }
  Statement& Bind(int i, double value) {
    if (sqlite3_bind_double(stmt_, i, value) != SQLITE_OK) Throw();
    return *this;
  }
  Statement& Bind(int i, const char* value) {
    if (sqlite3_bind_text(stmt_, i, value, -1, SQLITE_STATIC) != SQLITE_OK) Throw();
    return *this;
  }
  Statement& Bind(int i, RunStatus status) {
    if (sqlite3_bind_text(stmt_, i, RunStatusText(status), -1, SQLITE_STATIC) != SQLITE_OK) {
      Throw();
    }
    return *this;
  }
  // Ready to be run again, with new values.
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // True while there is a row.
  bool Step() {
    const int result = sqlite3_step(stmt_);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) Throw();
    return false;
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  double Real(int column) const { return sqlite3_column_double(stmt_, column); }
  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }

 private:
  [[noreturn]] void Throw() { ThrowFault(db_); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool kept_ = false;
};

// Copies the log into the database on a thread and connection of its own,
// each time a commit leaves it past kLogPages: the commit that crossed the
// mark no longer waits for the copy and its two syncs, nor do the requests
// behind it on the store's connection. A copy passes over the pages that
// readers still need and takes them the next time; it never stops a write.
// A copy that fails (a full disk) is tried again at the next mark, as
// SQLite's own would be; the log keeps every commit meanwhile.
//
// While commits follow one another with no pause, each copy ends behind
// the last commit and the log is never begun anew: it grows for as long as
// they come. Past kLogPagesMost the copy waits for the commit under way,
// holds the next ones back while it copies the rest, and leaves the log to
// be begun anew by the next commit: one commit in some 400 waits for it
// (up to 20 ms) while commits come back to back, and the log stays near
// 10,000 pages (40 to 55 MB measured).
class Checkpoints {
 public:
  // SQLite's own mark for a copy (its wal_autocheckpoint's default).
  static constexpr int kLogPages = 1000;
  static constexpr int kLogPagesMost = 10000;

  explicit Checkpoints(sqlite3* copier) : copier_(copier), thread_([this] { Copy(); }) {}
  ~Checkpoints() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    sqlite3_close(copier_);
  }
  Checkpoints(const Checkpoints&) = delete;
  Checkpoints& operator=(const Checkpoints&) = delete;

  // Called by SQLite after each commit of the store's connection, with the
  // pages in the log.
  static int Committed(void* checkpoints, sqlite3*, const char*, int pages) {
    if (pages >= kLogPages) static_cast<Checkpoints*>(checkpoints)->Wake(pages);
    return SQLITE_OK;
  }

 private:
  void Wake(int pages) {
    {
      std::lock_guard lock(mutex_);
      asked_pages_ = pages;
    }
    wake_.notify_one();
  }

  void Copy() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return asked_pages_ > 0 || stop_; });
      if (stop_) return;
      const int mode =
          asked_pages_ >= kLogPagesMost ? SQLITE_CHECKPOINT_RESTART : SQLITE_CHECKPOINT_PASSIVE;
      asked_pages_ = 0;
      lock.unlock();
      sqlite3_wal_checkpoint_v2(copier_, "main", mode, nullptr, nullptr);
      lock.lock();
    }
  }

  sqlite3* copier_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int asked_pages_ = 0;  // the log's pages at the commit that asked for a copy
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest is set
};

class SqliteStore : public Store {
 public:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  ~SqliteStore() override {
    sqlite3_wal_hook(db_, nullptr, nullptr);
    checkpoints_.reset();
    for (auto& [sql, stmt] : kept_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }

  // Hands the log's copies into the database to `copier`, a second
  // connection to the same file (see Checkpoints).
  void CheckpointWith(sqlite3* copier) {
    checkpoints_ = std::make_unique<Checkpoints>(copier);
    sqlite3_wal_hook(db_, &Checkpoints::Committed, checkpoints_.get());
  }

  void Migrate() {
    Execute(SQL_MAKE_SCHEMA_VERSION);
    int64_t version = 0;
    {
      Statement read(db_, SQL_SCHEMA_VERSION);
      if (read.Step()) version = read.Int(0);
    }
    if (version > static_cast<int64_t>(SQLITE_MIGRATIONS.size())) {
      throw std::runtime_error("the database has schema version " + std::to_string(version) +
                               ", newer than this server's " +
                               std::to_string(SQLITE_MIGRATIONS.size()));
    }
    for (size_t step = static_cast<size_t>(version); step < SQLITE_MIGRATIONS.size(); ++step) {
      Execute("BEGIN IMMEDIATE");
      try {
        Execute(SQLITE_MIGRATIONS[step]);
        if (SQLITE_MIGRATIONS[step] == SQLITE_NAMES_STEP) FillNames();
        Statement(db_, SQL_ADD_SCHEMA_VERSION).Bind(1, static_cast<int64_t>(step + 1)).Step();
        Execute("COMMIT");
      } catch (...) {
        RollBack();
        throw;
      }
    }
  }

  int64_t AddTicket(const NewTicket& ticket, int64_t now) override {
    std::lock_guard lock(mutex_);
    return Writing([&] {
      int64_t attempts = 0;
      InTransaction([&] {
        // Kept a day past their expiry, so a late run hears "expired".
        Statement(db_, SQL_FORGET_REPORTS).Bind(1, now - 86400).Step();
        Statement(db_, SQL_FORGET_TICKETS).Bind(1, now - 86400).Step();
        {
          Statement(db_, SQL_ADD_NAME).Bind(1, ticket.skeleton).Bind(2, ticket.name).Step();
          Statement count(db_, SQL_COUNT_ATTEMPT);
          count.Bind(1, ticket.skeleton);
          if (count.Step()) attempts = count.Int(0);
          while (count.Step()) {
          }
        }
        Statement(db_, SQL_REPLACE_TICKETS)
            .Bind(1, ticket.name)
            .Bind(2, TICKET_REPLACED)
            .Bind(3, TICKET_LIVE)
            .Step();
        Statement(db_, SQL_ADD_TICKET)
            .Bind(1, ticket.ticket)
            .Bind(2, ticket.clock)
            .Bind(3, ticket.expires)
            .Bind(4, ticket.name)
            .Bind(5, ticket.issued_ms)
            .Bind(6, TICKET_LIVE)
            .Bind(7, ticket.key_hash)
            .Step();
        return true;
      });
      return attempts;
    });
  }

  TicketCheck TakeTicket(const std::string& ticket, int64_t clock, int64_t now_ms,
                         const std::string& name, const std::string& demo, int64_t* id) override {
    std::lock_guard lock(mutex_);
    return Writing([&] {
      TicketCheck check = TicketCheck::Unknown;
      InTransaction([&] {
        check = TakeTicketLocked(ticket, clock, now_ms, name, demo, id);
        return check == TicketCheck::Taken;
      });
      return check;
    });
  }

  ReportCheck AddReport(const std::string& ticket, const ProgressReport& report) override {
    std::lock_guard lock(mutex_);
    return Writing([&] {
      ReportCheck check = ReportCheck::Unknown;
      InTransaction([&] {
        check = DecideReport(FindTicket(ticket), report.arrived_ms);
        if (check != ReportCheck::Kept) return false;
        Statement(db_, SQL_ADD_REPORT)
            .Bind(1, ticket)
            .Bind(2, report.arrived_ms)
            .Bind(3, report.frame)
            .Bind(4, static_cast<int64_t>(report.paused))
            .Bind(5, report.digest)
            .Step();
        Statement(db_, SQL_COUNT_REPORT).Bind(1, ticket).Bind(2, report.arrived_ms).Step();
        return true;
      });
      return check;
    });
  }

  std::optional<TicketPace> PaceOf(const std::string& ticket) override {
    std::lock_guard lock(mutex_);
    Statement issued(db_, SQL_TICKET_ISSUED);
    issued.Bind(1, ticket);
    if (!issued.Step()) return std::nullopt;
    TicketPace pace;
    pace.issued_ms = issued.Int(0);
    Statement reports(db_, SQL_REPORTS);
    reports.Bind(1, ticket);
    while (reports.Step()) {
      pace.reports.push_back(
          ProgressReport{reports.Int(0), reports.Int(1), reports.Int(2) != 0, reports.Text(3)});
    }
    return pace;
  }

  bool ClaimRun(QueuedRun* run) override {
    std::lock_guard lock(mutex_);
    return Attempting([&] {
      Statement claim(db_, SQLITE_CLAIM_RUN);
      claim.Bind(1, kClaimed).Bind(2, RunStatus::Queued);
      if (!claim.Step()) return false;
      run->id = claim.Int(0);
      run->demo = claim.Text(1);
      run->ticket = claim.Text(2);
      run->submitted_ms = claim.Int(3);
      while (claim.Step()) {
      }
      NoteWrite({});
      return true;
    });
  }

  int64_t ListRun(int64_t id, const RunFacts& facts) override {
    std::lock_guard lock(mutex_);
    return Writing([&] {
      int64_t copied = 0;
      InTransaction([&] {
        {
          Statement copy(db_, SQL_LISTED_COPY);
          copy.Bind(1, facts.copy_key).Bind(2, RunStatus::Listed).Bind(3, id);
          if (copy.Step()) copied = copy.Int(0);
        }
        if (copied != 0) {
          Statement(db_, SQL_REFUSE_RUN)
              .Bind(1, id)
              .Bind(2, RunStatus::Refused)
              .Bind(3, CopyError(copied))
              .Bind(4, kClaimed)
              .Step();
          return true;
        }
        Statement(db_, SQL_OWN_NAME).Bind(1, id).Step();
        Statement another(db_, SQL_OWNED_BY_ANOTHER);
        another.Bind(1, id);
        if (another.Step()) {
          Statement(db_, SQL_REFUSE_RUN)
              .Bind(1, id)
              .Bind(2, RunStatus::Refused)
              .Bind(3, NameTakenMeanwhile(another.Text(0)))
              .Bind(4, kClaimed)
              .Step();
          copied = LIST_NAME_TAKEN;
          return true;
        }
        Kept(SQL_LIST_RUN)
            .Bind(1, id)
            .Bind(2, RunStatus::Listed)
            .Bind(3, facts.score)
            .Bind(4, facts.stage)
            .Bind(5, facts.frames)
            .Bind(6, kClaimed)
            .Bind(7, facts.anchor)
            .Bind(8, facts.copy_key)
            .Bind(9, facts.game_seconds)
            .Bind(10, facts.wall_seconds)
            .Bind(11, facts.paused_seconds)
            .Bind(12, static_cast<int64_t>(facts.slowed))
            .Step();
        Kept(SQL_KEEP_BEST).Bind(1, id).Bind(2, RunStatus::Listed).Step();
        return true;
      });
      return copied;
    });
  }

  void RefuseRun(int64_t id, const std::string& error) override {
    std::lock_guard lock(mutex_);
    Writing([&] {
      Statement(db_, SQL_REFUSE_RUN)
          .Bind(1, id)
          .Bind(2, RunStatus::Refused)
          .Bind(3, error)
          .Bind(4, kClaimed)
          .Step();
    });
  }

  void RequeueUnfinished() override {
    std::lock_guard lock(mutex_);
    Attempting([&] {
      Statement(db_, SQLITE_REQUEUE).Bind(1, RunStatus::Queued).Bind(2, kClaimed).Step();
      if (sqlite3_changes(db_) > 0) NoteWrite({});
    });
  }

  int64_t ForgetRefusedDemos(int64_t before, int64_t count) override {
    std::lock_guard lock(mutex_);
    return Attempting([&] {
      Statement(db_, SQL_FORGET_DEMOS)
          .Bind(1, RunStatus::Refused)
          .Bind(2, before)
          .Bind(3, count)
          .Step();
      const int64_t removed = sqlite3_changes(db_);
      if (removed > 0) NoteWrite({});
      return removed;
    });
  }

  std::optional<StoredRun> FindRun(int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement find = Kept(SQL_FIND_RUN);
    find.Bind(1, id);
    if (!find.Step()) return std::nullopt;
    StoredRun run = RowOf(find);
    run.status = StoredStatus(find.Text(6), id);
    run.error = find.Text(7);
    FactsOf(find, 8, &run);
    return run;
  }

  std::optional<std::string> ListedDemo(int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement find(db_, SQL_LISTED_DEMO);
    find.Bind(1, id).Bind(2, RunStatus::Listed);
    if (!find.Step()) return std::nullopt;
    return find.Text(0);
  }

  std::vector<StoredRun> Board(int64_t limit, int64_t offset) override {
    std::lock_guard lock(mutex_);
    Statement board = Kept(SQL_BOARD);
    board.Bind(1, limit).Bind(2, offset);
    std::vector<StoredRun> rows;
    while (board.Step()) {
      rows.push_back(RowOf(board));
      rows.back().status = RunStatus::Listed;
    }
    return rows;
  }

  std::vector<StoredRun> BoardBeside(int64_t limit, int score, int64_t id, bool after) override {
    std::lock_guard lock(mutex_);
    Statement board = Kept(after ? SQL_BOARD_AFTER : SQL_BOARD_BEFORE);
    board.Bind(1, score).Bind(2, id).Bind(3, limit);
    std::vector<StoredRun> rows;
    while (board.Step()) {
      rows.push_back(RowOf(board));
      rows.back().status = RunStatus::Listed;
    }
    return rows;
  }

  std::optional<BestAround> BestWithRowsAround(const std::string& name) override {
    std::lock_guard lock(mutex_);
    Statement around = Kept(SQL_BEST_AROUND);
    around.Bind(1, name);
    std::vector<StoredRun> found;
    int64_t best = 0;
    int64_t ahead = -1;
    while (around.Step()) {
      found.push_back(RowOf(around));
      found.back().status = RunStatus::Listed;
      if (around.Int(6) >= 0) {
        best = found.back().id;
        ahead = around.Int(6);
      }
    }
    if (ahead < 0) return std::nullopt;
    return ArrangeAround(std::move(found), best, ahead, ROWS_AROUND_BEST);
  }

  int64_t Rank(int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement ahead = Kept(SQL_AHEAD);
    ahead.Bind(1, id);
    return (ahead.Step() ? ahead.Int(0) : 0) + 1;
  }

  std::vector<StoredRun> SlowedBoard(int64_t limit, int64_t offset) override {
    std::lock_guard lock(mutex_);
    Statement board(db_, SQL_SLOWED_BOARD);
    board.Bind(1, RunStatus::Listed).Bind(2, int64_t{1}).Bind(3, limit).Bind(4, offset);
    std::vector<StoredRun> rows;
    while (board.Step()) {
      rows.push_back(RowOf(board));
      rows.back().status = RunStatus::Listed;
    }
    return rows;
  }

  int64_t SlowedRank(int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement ahead(db_, SQL_SLOWED_AHEAD);
    ahead.Bind(1, RunStatus::Listed).Bind(2, int64_t{1}).Bind(3, id);
    return (ahead.Step() ? ahead.Int(0) : 0) + 1;
  }

  void AddRunFacts(std::vector<StoredRun>* rows) override {
    if (rows->empty()) return;
    std::string ids = "[";
    for (const StoredRun& run : *rows) {
      if (ids.size() > 1) ids += ',';
      ids += std::to_string(run.id);
    }
    ids += ']';
    std::lock_guard lock(mutex_);
    Statement facts(db_, SQLITE_RUN_FACTS);
    facts.Bind(1, ids);
    while (facts.Step()) {
      for (StoredRun& run : *rows) {
        if (run.id == facts.Int(0)) FactsOf(facts, 0, &run);
      }
    }
  }

  std::optional<NameRow> FindName(const std::string& skeleton) override {
    std::lock_guard lock(mutex_);
    Statement find(db_, SQL_FIND_NAME);
    find.Bind(1, skeleton);
    if (!find.Step()) return std::nullopt;
    return NameRow{find.Text(0), find.Text(1), find.Int(2) != 0};
  }

  std::string KeepName(const std::string& skeleton, const std::string& spelling) override {
    std::lock_guard lock(mutex_);
    return Writing([&] {
      Statement(db_, SQL_ADD_NAME).Bind(1, skeleton).Bind(2, spelling).Step();
      Statement find(db_, SQL_FIND_NAME);
      find.Bind(1, skeleton);
      // None when the spelling is another skeleton's (of an older ICU).
      return find.Step() ? find.Text(0) : spelling;
    });
  }

  void SetTicketKey(const std::string& ticket, const std::string& key_hash) override {
    std::lock_guard lock(mutex_);
    Writing([&] { Statement(db_, SQL_SET_TICKET_KEY).Bind(1, ticket).Bind(2, key_hash).Step(); });
  }

  std::optional<TicketKey> FindTicketKey(const std::string& ticket) override {
    std::lock_guard lock(mutex_);
    Statement find(db_, SQL_FIND_TICKET_KEY);
    find.Bind(1, ticket);
    if (!find.Step()) return std::nullopt;
    return TicketKey{find.Text(0), find.Text(1)};
  }

  bool RunHidden(int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement find(db_, SQL_RUN_HIDDEN);
    find.Bind(1, id);
    return find.Step();
  }

  std::optional<std::string> HideRun(int64_t id, bool hidden) override {
    std::lock_guard lock(mutex_);
    return Hiding(
        SQL_HIDE_RUN, [&](Statement& hide) { hide.Bind(1, id); }, hidden);
  }

  std::optional<std::string> HideName(const std::string& skeleton, bool hidden) override {
    std::lock_guard lock(mutex_);
    return Hiding(
        SQL_HIDE_NAME, [&](Statement& hide) { hide.Bind(1, skeleton); }, hidden);
  }

  std::optional<std::string> ReleaseName(const std::string& skeleton) override {
    std::lock_guard lock(mutex_);
    return Writing([&] {
      std::optional<std::string> spelling;
      Statement release(db_, SQL_RELEASE_NAME);
      release.Bind(1, skeleton);
      if (release.Step()) spelling = release.Text(0);
      while (release.Step()) {
      }
      return spelling;
    });
  }

  std::string ReadFault() override {
    std::lock_guard lock(mutex_);
    try {
      Statement(db_, SQL_ANSWER).Step();
      return {};
    } catch (const std::exception& e) {
      return e.what();
    }
  }

 private:
  void Execute(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) ThrowFault(db_);
  }

  // Ends a transaction that a fault cut short, when SQLite has not ended it
  // already (a full disk may have): the fault that matters is the first one.
  void RollBack() {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  // Calls `work` in a transaction that holds the write lock from its start;
  // commits it when `work` says so, else rolls it back.
  template <typename Work>
  void InTransaction(Work&& work) {
    Execute("BEGIN IMMEDIATE");
    try {
      Execute(work() ? "COMMIT" : "ROLLBACK");
    } catch (...) {
      RollBack();
      throw;
    }
  }

  std::optional<TicketRow> FindTicket(const std::string& ticket) {
    Statement find(db_, SQL_FIND_TICKET);
    find.Bind(1, ticket);
    if (!find.Step()) return std::nullopt;
    return TicketRow{find.Int(0),
                     find.Int(1) /* expires */,
                     find.Int(2) != 0,
                     find.Text(3),
                     find.Text(4) == TICKET_REPLACED,
                     find.Int(5),
                     find.Int(6),
                     find.Int(7)};
  }

  TicketCheck TakeTicketLocked(const std::string& ticket, int64_t clock, int64_t now_ms,
                               const std::string& name, const std::string& demo, int64_t* id) {
    const int64_t now = now_ms / 1000;
    const TicketCheck check = DecideTicket(FindTicket(ticket), now, clock, name);
    if (check == TicketCheck::Used) {
      Statement used(db_, SQL_RUN_OF_TICKET);
      used.Bind(1, ticket).Bind(2, demo);
      if (used.Step() && used.Int(1) == 1) {
        *id = used.Int(0);
        return TicketCheck::Resent;
      }
    }
    if (check != TicketCheck::Taken) return check;
    Statement(db_, SQL_USE_TICKET).Bind(1, ticket).Bind(2, TICKET_USED).Step();
    Statement queue(db_, SQL_QUEUE_RUN);
    queue.Bind(1, name)
        .Bind(2, demo)
        .Bind(3, now)
        .Bind(4, RunStatus::Queued)
        .Bind(5, ticket)
        .Bind(6, static_cast<int64_t>(demo.size()))
        .Bind(7, now_ms);
    if (!queue.Step()) throw std::runtime_error("the run was not queued");
    *id = queue.Int(0);
    while (queue.Step()) {
    }
    return TicketCheck::Taken;
  }

  // The facts of a run from the column `at` on: id, game, wall and paused
  // seconds, slowed, attempts.
  static void FactsOf(const Statement& row, int at, StoredRun* run) {
    run->game_seconds = row.Real(at + 1);
    run->wall_seconds = row.Real(at + 2);
    run->paused_seconds = row.Real(at + 3);
    run->slowed = row.Int(at + 4) != 0;
    run->attempts = row.Int(at + 5);
  }

  // Hides or shows what `sql` (bound by `bind`) names, and finds its name's
  // best again, in one transaction; the name, none when there is nothing
  // of that name.
  template <typename Bind>
  std::optional<std::string> Hiding(const char* sql, Bind&& bind, bool hidden) {
    return Writing([&] {
      std::optional<std::string> name;
      InTransaction([&] {
        Statement hide(db_, sql);
        bind(hide);
        hide.Bind(2, static_cast<int64_t>(hidden ? 1 : 0));
        if (hide.Step()) name = hide.Text(0);
        while (hide.Step()) {
        }
        if (name) FindBest(*name);
        return name.has_value();
      });
      return name;
    });
  }

  // The best of the name `name`, found again from its runs.
  void FindBest(const std::string& name) {
    Statement(db_, SQL_FORGET_BEST).Bind(1, name).Step();
    Statement(db_, SQL_FIND_BEST).Bind(1, name).Bind(2, RunStatus::Listed).Step();
  }

  // The names of the runs sent before the board knew names by their
  // skeletons: each gets its row, spelled as its first run; the runs of a
  // look-alike sent later go under that spelling, and one best is kept.
  void FillNames() {
    std::vector<std::string> names;
    {
      Statement all(db_, SQL_NAMES_OF_RUNS);
      while (all.Step()) names.push_back(all.Text(0));
    }
    std::map<std::string, std::string> spellings;  // by skeleton
    std::vector<std::string> merged;
    Statement add(db_, SQL_ADD_NAME);
    for (const std::string& name : names) {
      const std::string skeleton = NameSkeleton(name);
      if (skeleton.empty()) throw std::runtime_error("the names' skeletons cannot be made here");
      const auto [kept, added] = spellings.emplace(skeleton, name);
      if (added) {
        add.Reset();
        add.Bind(1, skeleton).Bind(2, name).Step();
        continue;
      }
      Statement(db_, SQL_FORGET_BEST).Bind(1, name).Step();
      Statement(db_, SQL_RENAME_RUNS).Bind(1, name).Bind(2, kept->second).Step();
      merged.push_back(kept->second);
    }
    for (const std::string& spelling : merged) FindBest(spelling);
    Statement(db_, SQL_RUNS_AS_ATTEMPTS).Step();
  }

  static StoredRun RowOf(const Statement& row) {
    StoredRun run;
    run.id = row.Int(0);
    run.name = row.Text(1);
    run.score = static_cast<int>(row.Int(2));
    run.stage = static_cast<int>(row.Int(3));
    run.frames = row.Int(4);
    run.submitted = row.Int(5);
    return run;
  }

  // The statement `sql`, of the ones the board's reads and verdicts send
  // most, prepared once and kept for the connection's life.
  Statement Kept(const char* sql) {
    sqlite3_stmt*& stmt = kept_[sql];
    if (!stmt) {
      const std::string text = InSqlite(sql);
      if (sqlite3_prepare_v3(db_, text.c_str(), static_cast<int>(text.size()),
                             SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        kept_.erase(sql);
        ThrowFault(db_);
      }
    }
    return Statement(db_, stmt);
  }

  sqlite3* db_;
  std::mutex mutex_;
  std::unordered_map<const char*, sqlite3_stmt*> kept_;  // by the queries' own pointers
  std::unique_ptr<Checkpoints> checkpoints_;
};

}  // namespace

namespace {

// A test hook, for the checks of a full disk without one: the database may
// grow by this many pages (SQLite's own page count bound), then SQLite
// answers as on a full disk. Never set in use.
constexpr const char* kTestSparePages = "RUNGS_SERVER_TEST_SPARE_PAGES";

// Runs the PRAGMA or statement `sql`; its first row's first column, empty
// when it has none.
std::string Ask(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) ThrowFault(db);
  std::string first;
  const int result = sqlite3_step(stmt);
  if (result == SQLITE_ROW && sqlite3_column_text(stmt, 0)) {
    first = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  if (result != SQLITE_ROW && result != SQLITE_DONE) ThrowFault(db);
  return first;
}

// Makes a new board at `path`, whole or not at all: its schema is written
// beside it under another name, which takes `path` once it is complete.
bool MakeBoard(const std::string& path, std::string* error) {
  const std::string making = path + ".new";
  for (const char* end : {"", "-journal", "-wal", "-shm"}) std::remove((making + end).c_str());
  sqlite3* db = nullptr;
  bool made = sqlite3_open_v2(making.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK;
  if (made) {
    try {
      SqliteStore(db).Migrate();  // closes it
    } catch (const std::exception& e) {
      *error = "cannot make " + path + ": " + e.what();
      made = false;
    }
  } else {
    *error = "cannot make " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
  }
  if (made && std::rename(making.c_str(), path.c_str()) != 0) {
    *error = "cannot make " + path + ": " + std::strerror(errno);
    made = false;
  }
  if (!made) {
    std::remove(making.c_str());
    return false;
  }
  const int folder = open(std::filesystem::path(path).parent_path().c_str(), O_RDONLY);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return true;
}

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& dir, std::string* error) {
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  if (made) {
    *error = "cannot make " + dir + ": " + made.message();
    return nullptr;
  }
  const std::string path = (std::filesystem::path(dir) / "rungs.db").string();
  std::error_code looked;
  const std::filesystem::file_status status = std::filesystem::status(path, looked);
  if (status.type() == std::filesystem::file_type::not_found) {
    if (!MakeBoard(path, error)) return nullptr;
  } else if (looked) {
    *error = "cannot open " + path + ": " + looked.message();
    return nullptr;
  } else if (status.type() != std::filesystem::file_type::regular) {
    *error = path + " is not a file";
    return nullptr;
  } else if (std::filesystem::file_size(path, looked) == 0 && !looked) {
    // Not one this server made (it makes them whole): something else
    // emptied it, and its board is lost.
    *error = path + " is empty, not a board: move it away to start a new board";
    return nullptr;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
      SQLITE_OK) {
    *error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  auto store = std::make_unique<SqliteStore>(db);
  if (sqlite3_db_readonly(db, "main") == 1) {
    *error = path + " is read-only: the server cannot keep the board in it";
    return nullptr;
  }
  try {
    sqlite3_busy_timeout(db, 5000);
    std::string check;
    try {
      check = Ask(db, "PRAGMA quick_check");
    } catch (const std::exception& e) {
      check = e.what();  // "file is not a database", "malformed"...
    }
    for (char& c : check) {
      if (c == '\n') c = ' ';  // its findings, on the one line of the log
    }
    if (check != "ok") {
      *error = path + " is damaged (SQLite's quick check: " + check.substr(0, 200) +
               "): restore it from a backup, or move it away to start a new board";
      return nullptr;
    }
    for (const char* setting :
         {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL", "PRAGMA foreign_keys = ON"}) {
      Ask(db, setting);
    }
    store->Migrate();
    if (const char* spare = std::getenv(kTestSparePages)) {
      const long long pages = std::atoll(Ask(db, "PRAGMA page_count").c_str()) + std::atoll(spare);
      Ask(db, "PRAGMA max_page_count = " + std::to_string(pages));
    }
    sqlite3* copier = nullptr;
    if (sqlite3_open_v2(path.c_str(), &copier, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string why = copier ? sqlite3_errmsg(copier) : "out of memory";
      sqlite3_close(copier);
      throw std::runtime_error("cannot open a second connection: " + why);
    }
    sqlite3_busy_timeout(copier, 5000);  // a copy past kLogPagesMost waits for the commit
    // Until it reads the database, a connection has not seen that it is in
    // WAL mode, and its copies do nothing.
    std::string journal;
    try {
      journal = Ask(copier, "PRAGMA journal_mode");
    } catch (...) {
      sqlite3_close(copier);
      throw;
    }
    if (journal != "wal") {
      sqlite3_close(copier);
      throw std::runtime_error("the database is not in WAL mode");
    }
    store->CheckpointWith(copier);
  } catch (const std::exception& e) {
    *error = path + ": " + e.what();
    return nullptr;
  }
  return store;
}
