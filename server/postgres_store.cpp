#include "postgres_store.h"

#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>
#include <stdexcept>
#include <vector>

namespace {

// The schema, one step a version, as in the SQLite store: the same tables
// and columns. Steps are only ever added at the end.
const std::vector<const char*> kMigrations = {
    // 1: tickets, and runs with their queue.
    "CREATE TABLE tickets ("
    "  ticket TEXT PRIMARY KEY,"
    "  clock BIGINT NOT NULL,"
    "  expires BIGINT NOT NULL,"
    "  used INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE runs ("
    "  id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  demo TEXT NOT NULL,"
    "  submitted BIGINT NOT NULL,"
    "  status TEXT NOT NULL,"
    "  score INTEGER NOT NULL DEFAULT 0,"
    "  stage INTEGER NOT NULL DEFAULT 0,"
    "  frames BIGINT NOT NULL DEFAULT 0,"
    "  error TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX runs_by_status ON runs (status, id);"
    "CREATE INDEX runs_by_name ON runs (status, name, score DESC, id);",
    // 2: each name's best listed run, kept with every verdict, for the board
    // and the ranks to read in the order of its index; filled from the runs
    // listed before.
    "CREATE TABLE best_runs ("
    "  name TEXT PRIMARY KEY,"
    "  id BIGINT NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  stage INTEGER NOT NULL,"
    "  frames BIGINT NOT NULL,"
    "  submitted BIGINT NOT NULL);"
    "CREATE INDEX best_runs_by_place ON best_runs (score DESC, id);"
    "INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
    "  SELECT name, id, score, stage, frames, submitted FROM ("
    "    SELECT name, id, score, stage, frames, submitted,"
    "           ROW_NUMBER() OVER (PARTITION BY name ORDER BY score DESC, id) AS nth"
    "    FROM runs WHERE status = 'listed') AS ranked"
    "  WHERE nth = 1;"
    "DROP INDEX runs_by_name;",
};

// The advisory lock under which one server at a time brings the schema up
// to date: the letters "RUNGS" as a number, the board's alone.
constexpr int64_t kMigrationLock = 0x52554e4753;

// How long a run stays claimed by a verifier that stopped answering (its
// machine lost) before PostgreSQL ends the claim and the run is queued again.
// A replay takes well under a second.
constexpr const char* kClaimTimeout = "SET idle_in_transaction_session_timeout = '60s'";

// The connections that the requests share, at most this many at once.
constexpr size_t kConnectionsMax = 8;

// Keeps the listed run $1 as its name's best when it is better than the one
// kept: a higher score, or the same from an earlier submission. Two servers
// listing runs of one name at once take turns on its row.
constexpr const char* kKeepBest =
    "INSERT INTO best_runs (name, id, score, stage, frames, submitted)"
    " SELECT name, id, score, stage, frames, submitted FROM runs"
    " WHERE id = $1 AND status = 'listed'"
    " ON CONFLICT (name) DO UPDATE SET id = excluded.id, score = excluded.score,"
    " stage = excluded.stage, frames = excluded.frames, submitted = excluded.submitted"
    " WHERE excluded.score > best_runs.score"
    " OR (excluded.score = best_runs.score AND excluded.id < best_runs.id)";

// The names' bests ahead of run $1 on the board, less its own name's: each
// read from the index.
constexpr const char* kAhead =
    "WITH run AS (SELECT name, score, id FROM runs WHERE id = $1)"
    " SELECT (SELECT COUNT(*) FROM best_runs WHERE score > run.score)"
    " + (SELECT COUNT(*) FROM best_runs WHERE score = run.score AND id < run.id)"
    " - (SELECT COUNT(*) FROM best_runs WHERE name = run.name"
    "    AND (score > run.score OR (score = run.score AND id < run.id)))"
    " FROM run";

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
      return std::make_unique<pqxx::connection>(address_);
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
  // first call was committed.
  template <typename Work>
  auto Use(Work&& work) {
    for (int attempt = 0;; ++attempt) {
      try {
        Borrowed connection(&connections_);
        return work(*connection);
      } catch (const pqxx::broken_connection&) {
        connections_.ForgetIdle();
        if (attempt > 0) throw;
      }
    }
  }

  // Brings the schema up to date under the advisory lock, so that servers
  // started together migrate once: the others wait, then find it done.
  void Migrate() {
    Borrowed connection(&connections_);
    pqxx::work work(*connection);
    work.exec_params("SELECT pg_advisory_xact_lock($1)", kMigrationLock);
    work.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const auto version =
        work.exec1("SELECT COALESCE(MAX(version), 0) FROM schema_version")[0].as<int64_t>();
    if (version > static_cast<int64_t>(kMigrations.size())) {
      throw std::runtime_error("the database has schema version " + std::to_string(version) +
                               ", newer than this server's " + std::to_string(kMigrations.size()));
    }
    for (size_t step = static_cast<size_t>(version); step < kMigrations.size(); ++step) {
      work.exec(kMigrations[step]);
      work.exec_params("INSERT INTO schema_version (version) VALUES ($1)",
                       static_cast<int64_t>(step + 1));
    }
    work.commit();
  }

  std::string Where() {
    Borrowed connection(&connections_);
    return std::string("PostgreSQL database ") + (*connection).dbname() + " on " +
           ((*connection).hostname() ? (*connection).hostname() : "the local socket") + ":" +
           ((*connection).port() ? (*connection).port() : "");
  }

  void AddTicket(const std::string& ticket, int64_t clock, int64_t expires, int64_t now) override {
    Use([&](pqxx::connection& connection) {
      pqxx::work work(connection);
      // Kept a day past their expiry, so a late run hears "expired".
      work.exec_params("DELETE FROM tickets WHERE expires < $1", now - 86400);
      work.exec_params("INSERT INTO tickets (ticket, clock, expires) VALUES ($1, $2, $3)", ticket,
                       clock, expires);
      work.commit();
    });
  }

  TicketCheck TakeTicket(const std::string& ticket, int64_t clock, int64_t now,
                         const std::string& name, const std::string& demo, int64_t* id) override {
    return Use([&](pqxx::connection& connection) {
      pqxx::work work(connection);
      // The row stays locked to the end of the transaction: a second run
      // offering the same ticket at once, on any server, waits and finds it
      // used.
      const pqxx::result found = work.exec_params(
          "SELECT clock, expires, used FROM tickets WHERE ticket = $1 FOR UPDATE", ticket);
      if (found.empty()) return TicketCheck::Unknown;
      if (found[0][2].as<int64_t>() != 0) return TicketCheck::Used;
      if (found[0][1].as<int64_t>() <= now) return TicketCheck::Expired;
      if (found[0][0].as<int64_t>() != clock) return TicketCheck::OtherClock;
      work.exec_params0("UPDATE tickets SET used = 1 WHERE ticket = $1", ticket);
      *id = work.exec_params1(
                    "INSERT INTO runs (name, demo, submitted, status) VALUES ($1, $2, $3, 'queued')"
                    " RETURNING id",
                    name, demo, now)[0]
                .as<int64_t>();
      work.commit();
      return TicketCheck::Taken;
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
    for (int attempt = 0;; ++attempt) {
      try {
        return ClaimLocked(run);
      } catch (const pqxx::broken_connection&) {
        // Made before the database restarted: once more on a new one.
        claim_.reset();
        claim_connection_.reset();
        if (attempt > 0) throw;
      }
    }
  }

  void ListRun(int64_t id, int score, int stage, int64_t frames) override {
    Judge(id, [&](pqxx::work& work) {
      work.exec_params0(
          "UPDATE runs SET status = 'listed', score = $2, stage = $3, frames = $4"
          " WHERE id = $1 AND status = 'queued'",
          id, score, stage, frames);
      work.exec_params0(kKeepBest, id);
    });
  }

  void RefuseRun(int64_t id, const std::string& error) override {
    Judge(id, [&](pqxx::work& work) {
      work.exec_params0(
          "UPDATE runs SET status = 'refused', error = $2 WHERE id = $1 AND status = 'queued'", id,
          error);
    });
  }

  // Nothing to do: a claim never outlives its holder (see ClaimRun).
  void RequeueUnfinished() override {}

  std::optional<StoredRun> FindRun(int64_t id) override {
    const pqxx::result found = Read(
        "SELECT id, name, score, stage, frames, submitted, status, error FROM runs WHERE id = $1",
        id);
    if (found.empty()) return std::nullopt;
    StoredRun run = RowOf(found[0]);
    run.status = found[0][6].as<std::string>();
    run.error = found[0][7].as<std::string>();
    return run;
  }

  std::optional<std::string> ListedDemo(int64_t id) override {
    const pqxx::result found =
        Read("SELECT demo FROM runs WHERE id = $1 AND status = 'listed'", id);
    if (found.empty()) return std::nullopt;
    return found[0][0].as<std::string>();
  }

  std::vector<StoredRun> Board(int64_t limit, int64_t offset) override {
    const pqxx::result found = Read(
        "SELECT id, name, score, stage, frames, submitted FROM best_runs"
        " ORDER BY score DESC, id LIMIT $1 OFFSET $2",
        limit, offset);
    std::vector<StoredRun> rows;
    for (const pqxx::row& row : found) {
      rows.push_back(RowOf(row));
      rows.back().status = "listed";
    }
    return rows;
  }

  int64_t Rank(int64_t id) override {
    const pqxx::result ahead = Read(kAhead, id);
    return (ahead.empty() ? 0 : ahead[0][0].as<int64_t>()) + 1;
  }

  bool Healthy() override {
    try {
      Read("SELECT 1");
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

 private:
  bool ClaimLocked(QueuedRun* run) {
    if (!claim_connection_ || !claim_connection_->is_open()) {
      claim_connection_ = std::make_unique<pqxx::connection>(connections_.address());
      pqxx::nontransaction setting(*claim_connection_);
      setting.exec(kClaimTimeout);
    }
    auto work = std::make_unique<pqxx::work>(*claim_connection_);
    const pqxx::result found = work->exec(
        "SELECT id, demo FROM runs WHERE status = 'queued' ORDER BY id LIMIT 1"
        " FOR UPDATE SKIP LOCKED");
    if (found.empty()) return false;
    run->id = found[0][0].as<int64_t>();
    run->demo = found[0][1].as<std::string>();
    claim_ = std::move(work);
    claimed_ = run->id;
    return true;
  }

  // The rows of one statement that only reads.
  template <typename... Values>
  pqxx::result Read(const std::string& sql, const Values&... values) {
    return Use([&](pqxx::connection& connection) {
      pqxx::nontransaction work(connection);
      return work.exec_params(sql, values...);
    });
  }

  // Writes the verdict of the run `id` with `write` and ends its claim.
  template <typename Write>
  void Judge(int64_t id, Write&& write) {
    std::lock_guard lock(claim_mutex_);
    if (!claim_ || claimed_ != id) {
      throw std::logic_error("a verdict for run " + std::to_string(id) + ", which is not claimed");
    }
    try {
      write(*claim_);
      claim_->commit();
      claim_.reset();
    } catch (const pqxx::broken_connection&) {
      claim_.reset();
      claim_connection_.reset();
      throw;
    } catch (...) {
      claim_.reset();
      throw;
    }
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
