#include "sqlite_store.h"

#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

// The schema, one step a version: a database at version N gets the steps
// after N at start, each in a transaction of its own with the new version.
// Steps are only ever added at the end.
const std::vector<const char*> kMigrations = {
    // 1: tickets, and runs with their queue.
    "CREATE TABLE tickets ("
    "  ticket TEXT PRIMARY KEY,"
    "  clock INTEGER NOT NULL,"
    "  expires INTEGER NOT NULL,"
    "  used INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE runs ("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  name TEXT NOT NULL,"
    "  demo TEXT NOT NULL,"
    "  submitted INTEGER NOT NULL,"
    "  status TEXT NOT NULL,"
    "  score INTEGER NOT NULL DEFAULT 0,"
    "  stage INTEGER NOT NULL DEFAULT 0,"
    "  frames INTEGER NOT NULL DEFAULT 0,"
    "  error TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX runs_by_status ON runs (status, id);"
    "CREATE INDEX runs_by_name ON runs (status, name, score DESC, id);",
    // 2: each name's best listed run, kept with every verdict, for the board
    // and the ranks to read in the order of its index; filled from the runs
    // listed before.
    "CREATE TABLE best_runs ("
    "  name TEXT PRIMARY KEY,"
    "  id INTEGER NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  stage INTEGER NOT NULL,"
    "  frames INTEGER NOT NULL,"
    "  submitted INTEGER NOT NULL);"
    "CREATE INDEX best_runs_by_place ON best_runs (score DESC, id);"
    "INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
    "  SELECT name, id, score, stage, frames, submitted FROM ("
    "    SELECT name, id, score, stage, frames, submitted,"
    "           ROW_NUMBER() OVER (PARTITION BY name ORDER BY score DESC, id) AS nth"
    "    FROM runs WHERE status = 'listed')"
    "  WHERE nth = 1;"
    "DROP INDEX runs_by_name;",
};

// Keeps the listed run ?1 as its name's best when it is better than the one
// kept: a higher score, or the same from an earlier submission.
constexpr const char* kKeepBest =
    "INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
    " SELECT name, id, score, stage, frames, submitted FROM runs"
    " WHERE id = ?1 AND status = 'listed'"
    " ON CONFLICT (name) DO UPDATE SET id = excluded.id, score = excluded.score,"
    " stage = excluded.stage, frames = excluded.frames, submitted = excluded.submitted"
    " WHERE excluded.score > best_runs.score"
    " OR (excluded.score = best_runs.score AND excluded.id < best_runs.id)";

// The names' bests ahead of run ?1 on the board, less its own name's: each
// read from the index.
constexpr const char* kAhead =
    "WITH run AS (SELECT name, score, id FROM runs WHERE id = ?1)"
    " SELECT (SELECT COUNT(*) FROM best_runs WHERE score > run.score)"
    " + (SELECT COUNT(*) FROM best_runs WHERE score = run.score AND id < run.id)"
    " - (SELECT COUNT(*) FROM best_runs WHERE name = run.name"
    "    AND (score > run.score OR (score = run.score AND id < run.id)))"
    " FROM run";

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Throw();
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
    Execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    int64_t version = 0;
    {
      Statement read(db_, "SELECT MAX(version) FROM schema_version");
      if (read.Step()) version = read.Int(0);
    }
    if (version > static_cast<int64_t>(kMigrations.size())) {
      throw std::runtime_error("the database has schema version " + std::to_string(version) +
                               ", newer than this server's " + std::to_string(kMigrations.size()));
    }
    for (size_t step = static_cast<size_t>(version); step < kMigrations.size(); ++step) {
      Execute("BEGIN IMMEDIATE");
      try {
        Execute(kMigrations[step]);
        Statement(db_, "INSERT INTO schema_version (version) VALUES (?)")
            .Bind(1, static_cast<int64_t>(step + 1))
            .Step();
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
    Statement(db_, "DELETE FROM tickets WHERE expires < ?").Bind(1, now - 86400).Step();
    Statement(db_, "INSERT INTO tickets (ticket, clock, expires) VALUES (?, ?, ?)")
        .Bind(1, ticket)
        .Bind(2, clock)
        .Bind(3, expires)
        .Step();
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
    Statement claim(db_,
                    "UPDATE runs SET status = 'verifying' WHERE id = "
                    "(SELECT id FROM runs WHERE status = 'queued' ORDER BY id LIMIT 1) "
                    "RETURNING id, demo");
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
      Statement(db_,
                "UPDATE runs SET status = 'listed', score = ?, stage = ?, frames = ? WHERE id = ?")
          .Bind(1, score)
          .Bind(2, stage)
          .Bind(3, frames)
          .Bind(4, id)
          .Step();
      Statement(db_, kKeepBest).Bind(1, id).Step();
      Execute("COMMIT");
    } catch (...) {
      Execute("ROLLBACK");
      throw;
    }
  }

  void RefuseRun(int64_t id, const std::string& error) override {
    std::lock_guard lock(mutex_);
    Statement(db_, "UPDATE runs SET status = 'refused', error = ? WHERE id = ?")
        .Bind(1, error)
        .Bind(2, id)
        .Step();
  }

  void RequeueUnfinished() override {
    std::lock_guard lock(mutex_);
    Execute("UPDATE runs SET status = 'queued' WHERE status = 'verifying'");
  }

  std::optional<StoredRun> FindRun(int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement find(db_,
                   "SELECT id, name, score, stage, frames, submitted, status, error "
                   "FROM runs WHERE id = ?");
    find.Bind(1, id);
    if (!find.Step()) return std::nullopt;
    StoredRun run = RowOf(find);
    run.status = find.Text(6);
    run.error = find.Text(7);
    return run;
  }

  std::optional<std::string> ListedDemo(int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement find(db_, "SELECT demo FROM runs WHERE id = ? AND status = 'listed'");
    find.Bind(1, id);
    if (!find.Step()) return std::nullopt;
    return find.Text(0);
  }

  std::vector<StoredRun> Board(int64_t limit, int64_t offset) override {
    std::lock_guard lock(mutex_);
    Statement board(db_,
                    "SELECT id, name, score, stage, frames, submitted FROM best_runs"
                    " ORDER BY score DESC, id LIMIT ? OFFSET ?");
    board.Bind(1, limit).Bind(2, offset);
    std::vector<StoredRun> rows;
    while (board.Step()) {
      rows.push_back(RowOf(board));
      rows.back().status = "listed";
    }
    return rows;
  }

  int64_t Rank(int64_t id) override {
    std::lock_guard lock(mutex_);
    Statement ahead(db_, kAhead);
    ahead.Bind(1, id);
    return (ahead.Step() ? ahead.Int(0) : 0) + 1;
  }

  bool Healthy() override {
    std::lock_guard lock(mutex_);
    try {
      Statement(db_, "SELECT 1").Step();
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
    Statement find(db_, "SELECT clock, expires, used FROM tickets WHERE ticket = ?");
    find.Bind(1, ticket);
    if (!find.Step()) return TicketCheck::Unknown;
    if (find.Int(2) != 0) return TicketCheck::Used;
    if (find.Int(1) <= now) return TicketCheck::Expired;
    if (find.Int(0) != clock) return TicketCheck::OtherClock;
    Statement(db_, "UPDATE tickets SET used = 1 WHERE ticket = ?").Bind(1, ticket).Step();
    Statement queue(db_,
                    "INSERT INTO runs (name, demo, submitted, status) VALUES (?, ?, ?, 'queued') "
                    "RETURNING id");
    queue.Bind(1, name).Bind(2, demo).Bind(3, now);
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
