#include "sqlite_store.h"

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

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

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    const std::string text = InSqlite(sql);
    if (sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
      Throw();
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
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
  Statement& Bind(int i, RunStatus status) {
    if (sqlite3_bind_text(stmt_, i, RunStatusText(status), -1, SQLITE_STATIC) != SQLITE_OK) {
      Throw();
    }
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int result = sqlite3_step(stmt_);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) Throw();
    return false;
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }

 private:
  [[noreturn]] void Throw() { throw std::runtime_error(sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteStore : public Store {
 public:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  ~SqliteStore() override { sqlite3_close(db_); }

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
        Statement(db_, SQL_ADD_SCHEMA_VERSION).Bind(1, static_cast<int64_t>(step + 1)).Step();
        Execute("COMMIT");
      } catch (...) {
        Execute("ROLLBACK");
        throw;
      }
    }
  }

  void AddTicket(const std::string& ticket, int64_t clock, int64_t expires, int64_t now) override {
    std::lock_guard lock(mutex_);
    // Kept a day past their expiry, so a late run hears "expired".
    Statement(db_, SQL_FORGET_TICKETS).Bind(1, now - 86400).Step();
    Statement(db_, SQL_ADD_TICKET).Bind(1, ticket).Bind(2, clock).Bind(3, expires).Step();
  }

  TicketCheck TakeTicket(const std::string& ticket, int64_t clock, int64_t now,
                         const std::string& name, const std::string& demo, int64_t* id) override {
    std::lock_guard lock(mutex_);
    Execute("BEGIN IMMEDIATE");
    try {
      const TicketCheck check = TakeTicketLocked(ticket, clock, now, name, demo, id);
      Execute(check == TicketCheck::Taken ? "COMMIT" : "ROLLBACK");
      return check;
    } catch (...) {
      Execute("ROLLBACK");
      throw;
    }
  }

  bool ClaimRun(QueuedRun* run) override {
    std::lock_guard lock(mutex_);
    Statement claim(db_, SQLITE_CLAIM_RUN);
    claim.Bind(1, kClaimed).Bind(2, RunStatus::Queued);
    if (!claim.Step()) return false;
    run->id = claim.Int(0);
    run->demo = claim.Text(1);
    while (claim.Step()) {
    }
    return true;
  }

  void ListRun(int64_t id, int score, int stage, int64_t frames) override {
    std::lock_guard lock(mutex_);
    Execute("BEGIN IMMEDIATE");
    try {
      Statement(db_, SQL_LIST_RUN)
          .Bind(1, id)
          .Bind(2, RunStatus::Listed)
          .Bind(3, score)
          .Bind(4, stage)
          .Bind(5, frames)
          .Bind(6, kClaimed)
          .Step();
      Statement(db_, SQL_KEEP_BEST).Bind(1, id).Bind(2, RunStatus::Listed).Step();
      Execute("COMMIT");
    } catch (...) {
      Execute("ROLLBACK");
      throw;
    }
  }

  void RefuseRun(int64_t id, const std::string& error) override {
    std::lock_guard lock(mutex_);
    Statement(db_, SQL_REFUSE_RUN)
        .Bind(1, id)
        .Bind(2, RunStatus::Refused)
        .Bind(3, error)
        .Bind(4, kClaimed)
        .Step();
  }

  void RequeueUnfinished() override {
    std::lock_guard lock(mutex_);
    Statement(db_, SQLITE_REQUEUE).Bind(1, RunStatus::Queued).Bind(2, kClaimed).Step();
  }

  std::optional<StoredRun> FindRun(int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement find(db_, SQL_FIND_RUN);
    find.Bind(1, id);
    if (!find.Step()) return std::nullopt;
    StoredRun run = RowOf(find);
    run.status = StoredStatus(find.Text(6), id);
    run.error = find.Text(7);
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
    Statement board(db_, SQL_BOARD);
    board.Bind(1, limit).Bind(2, offset);
    std::vector<StoredRun> rows;
    while (board.Step()) {
      rows.push_back(RowOf(board));
      rows.back().status = RunStatus::Listed;
    }
    return rows;
  }

  int64_t Rank(int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement ahead(db_, SQL_AHEAD);
    ahead.Bind(1, id);
    return (ahead.Step() ? ahead.Int(0) : 0) + 1;
  }

  bool Healthy() override {
    std::lock_guard lock(mutex_);
    try {
      Statement(db_, SQL_ANSWER).Step();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

 private:
  void Execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message ? message : "unknown SQLite error";
      sqlite3_free(message);
      throw std::runtime_error(text);
    }
  }

  TicketCheck TakeTicketLocked(const std::string& ticket, int64_t clock, int64_t now,
                               const std::string& name, const std::string& demo, int64_t* id) {
    std::optional<TicketRow> row;
    {
      Statement find(db_, SQL_FIND_TICKET);
      find.Bind(1, ticket);
      if (find.Step()) row = TicketRow{find.Int(0), find.Int(1), find.Int(2) != 0};
    }
    const TicketCheck check = DecideTicket(row, now, clock);
    if (check != TicketCheck::Taken) return check;
    Statement(db_, SQL_USE_TICKET).Bind(1, ticket).Step();
    Statement queue(db_, SQL_QUEUE_RUN);
    queue.Bind(1, name).Bind(2, demo).Bind(3, now).Bind(4, RunStatus::Queued);
    if (!queue.Step()) throw std::runtime_error("the run was not queued");
    *id = queue.Int(0);
    while (queue.Step()) {
    }
    return TicketCheck::Taken;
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

  sqlite3* db_;
  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& dir, std::string* error) {
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  if (made) {
    *error = "cannot make " + dir + ": " + made.message();
    return nullptr;
  }
  const std::string path = (std::filesystem::path(dir) / "rungs.db").string();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    *error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  auto store = std::make_unique<SqliteStore>(db);
  try {
    sqlite3_busy_timeout(db, 5000);
    for (const char* setting :
         {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL", "PRAGMA foreign_keys = ON"}) {
      char* message = nullptr;
      if (sqlite3_exec(db, setting, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "";
        sqlite3_free(message);
        throw std::runtime_error(text);
      }
    }
    store->Migrate();
  } catch (const std::exception& e) {
    *error = path + ": " + e.what();
    return nullptr;
  }
  return store;
}
