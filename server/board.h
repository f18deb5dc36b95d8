// The board's rules: tickets, what a submitted run must be, and the replay
// that gives its score, on a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "store.h"

// A ticket's run comes within two hours of its issue: an hour of play at
// most (RUN_MAX_FRAMES), its start within START_WINDOW_SECONDS, and time
// for pauses.
inline constexpr int64_t TICKET_LIFETIME_SECONDS = 2 * 3600;
// A run is at most an hour of play; the game itself sets no limit.
inline constexpr int64_t RUN_MAX_FRAMES = 60 * 60 * 60;

struct Ticket {
  std::string ticket;    // 32 hexadecimal digits from the system's random source
  int64_t clock = 0;     // the calendar second the run's game starts at, drawn
  int64_t attempts = 0;  // its name's tickets, this one with them
};

// A new ticket of the name `name` (its spelling, of skeleton `skeleton`),
// carrying the owner key's hash `key_hash`, kept in `store`, at the calendar
// millisecond `now_ms`: its clock drawn from the system's random source
// (DrawClock); the name's live ticket is replaced.
Ticket IssueTicket(Store* store, const std::string& name, const std::string& skeleton,
                   const std::string& key_hash, int64_t now_ms);

// Checks the text of a submitted demo before its replay: a demo without a
// fault, recorded by this version, with a clock line, and at most
// RUN_MAX_FRAMES frames long. Sets `clock` to its last clock line's second
// (the replay checks that it is set at the frame the game starts); false
// with the reason otherwise.
bool CheckDemo(const std::string& text, int64_t* clock, std::string* error);

// What the replay of a run gives.
struct Verdict {
  bool listed = false;
  RunFacts facts;     // when listed (but for a copy, which the store finds)
  std::string error;  // why it is refused, when not listed
};

// Replays the demo `text` from the title and judges the run: one game,
// ended (game over or the ending) by the demo's last frame, its clock set
// at the frame its game starts and nowhere after, played at the pace its
// ticket's reports (`pace`, none for no ticket) tell, the run come at the
// calendar millisecond `arrived_ms`. Not reentrant: the game's state is the
// program's own.
Verdict JudgeRun(const std::string& text, const std::optional<TicketPace>& pace,
                 int64_t arrived_ms);

// Replays the runs queued in the store, one after another, on a thread of
// its own; the requests that queued them can wait for the verdict. It also
// removes the demos of runs refused more than `refused_demo_seconds` ago:
// when it starts, then hourly, in small batches.
//
// When the store cannot write (a full disk), the runs it could not record
// are queued again and tried after 1 s, then 2, 4... at most
// VERIFIER_RETRY_MAX_SECONDS apart, until the store writes again.
inline constexpr int VERIFIER_RETRY_MAX_SECONDS = 30;

class Verifier {
 public:
  explicit Verifier(Store* store, int64_t refused_demo_seconds = REFUSED_DEMO_SECONDS);
  ~Verifier();
  Verifier(const Verifier&) = delete;
  Verifier& operator=(const Verifier&) = delete;

  // Looks at the queue now (a run was queued), and waits up to `wait` for
  // the run `id` to be judged, here or by another server sharing the store;
  // false when it is not yet.
  bool WaitFor(int64_t id, std::chrono::milliseconds wait);
  // Finishes the run under way and stops.
  void Stop();
  // How many verdicts were given here so far: the board may have changed
  // since this was last read.
  uint64_t Verdicts() const { return verdicts_.load(); }

 private:
  void Work();

  // Removes the demos refused too long ago, a batch at a time; false when
  // some are left for later.
  bool Sweep();

  Store* store_;
  const int64_t refused_demo_seconds_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool woken_ = false;
  // The runs judged lately, the oldest first: a request may come to wait
  // for its run only after the run was judged.
  std::deque<int64_t> judged_;
  std::atomic<uint64_t> verdicts_{0};
  std::thread thread_;
};
