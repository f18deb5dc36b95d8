// Where the board keeps its tickets and runs. The server speaks to this
// interface only, so that another database can stand beside SQLite: runs
// wait in a queue in the store itself, and whoever verifies takes them from
// there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A run as the board knows it.
struct StoredRun {
  int64_t id = 0;
  std::string name;
  std::string status;  // "queued", "verifying", "listed" or "refused"
  int score = 0;       // listed runs only, as the replay gave them
  int stage = 0;
  int64_t frames = 0;
  int64_t submitted = 0;  // calendar seconds (UTC)
  std::string error;      // refused runs: why
};

// A run waiting for its replay.
struct QueuedRun {
  int64_t id = 0;
  std::string demo;
};

// What came of offering a ticket with a run.
enum class TicketCheck {
  Taken,       // the ticket was good: it is used now, and the run queued
  Unknown,     // never issued (or forgotten long after it expired)
  Used,        // taken by an earlier run
  Expired,     // older than its lifetime
  OtherClock,  // the demo's clock is not the ticket's
};

class Store {
 public:
  virtual ~Store() = default;

  // Keeps a new ticket; tickets long expired are forgotten on the way.
  virtual void AddTicket(const std::string& ticket, int64_t clock, int64_t expires,
                         int64_t now) = 0;
  // Takes the ticket for a run whose demo starts its clock at `clock` and, in
  // the same step, queues the run. `id` is the run's when Taken.
  virtual TicketCheck TakeTicket(const std::string& ticket, int64_t clock, int64_t now,
                                 const std::string& name, const std::string& demo, int64_t* id) = 0;

  // Takes the oldest queued run for verifying; false when none waits. One
  // thread claims, and gives each run it claimed its verdict (ListRun or
  // RefuseRun) before it claims the next.
  virtual bool ClaimRun(QueuedRun* run) = 0;
  virtual void ListRun(int64_t id, int score, int stage, int64_t frames) = 0;
  virtual void RefuseRun(int64_t id, const std::string& error) = 0;
  // Puts back in the queue the runs whose verifying never finished (the
  // process stopped during it); called at start. A store whose claims end
  // with their holder has nothing to do here.
  virtual void RequeueUnfinished() = 0;

  virtual std::optional<StoredRun> FindRun(int64_t id) = 0;
  // The demo of a listed run.
  virtual std::optional<std::string> ListedDemo(int64_t id) = 0;
  // The board, best first: each name's best listed run (ties: the earlier).
  virtual std::vector<StoredRun> Board(int64_t limit, int64_t offset) = 0;
  // The place a listed run takes on the board against every other name's
  // best, from 1.
  virtual int64_t Rank(int64_t id) = 0;
  // Whether the database answers.
  virtual bool Healthy() = 0;
};
