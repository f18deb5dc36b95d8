/*
 * Issues tickets for runs, checks a demo's form when it is sent in, and judges queued runs by
 * replaying them on a thread of the verifier's own. That thread claims a run from the store,
 * judges it, writes the verdict to the store and then announces the run's id to the requests
 * waiting for it. The mutex guards what the thread shares with those requests: the ids judged
 * lately and the flags that wake or stop it. The queue itself lives in the store, so several
 * servers can share one database.
 */
#include "board.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "fair.h"
#include "shell/demo.h"
#include "shell/replay.h"

// The store counts the attempts as it adds the ticket, so the count comes back only from that
// call. Expiry is reckoned in whole seconds, while the time of issue is also passed in
// milliseconds: 5999 ms gives a `now` of 5 and an expiry of 5 + TICKET_LIFETIME_SECONDS.
Ticket IssueTicket(Store* store, const std::string& name, const std::string& skeleton,
                   const std::string& key_hash, int64_t now_ms) {
  Ticket ticket;
  ticket.ticket = RandomHex(16);
  ticket.clock = DrawClock();
  const int64_t now = now_ms / 1000;
  ticket.attempts =
      store->AddTicket(NewTicket{ticket.ticket, ticket.clock, now + TICKET_LIFETIME_SECONDS, name,
                                 now_ms, skeleton, key_hash},
                       now);
  return ticket;
}

// Parses the demo but replays nothing, so it does not know where the game starts; JudgeRun settles
// that later. On false, `error` holds the reason, and `clock` may already have been written.
bool CheckDemo(const std::string& text, int64_t* clock, std::string* error) {
  Demo demo;
  if (!ParseDemo(text, "demo", &demo, error)) return false;
  if (demo.version.empty()) {
    *error = "the demo does not say which version of Rungs recorded it";
    return false;
  }
  if (demo.version != RUNGS_VERSION) {
    *error = "the demo was recorded by Rungs " + demo.version +
             "; this board takes runs of Rungs " + RUNGS_VERSION;
    return false;
  }
  bool have_clock = false;
  // The last clock line wins. In a run that JudgeRun lists this is the one at the start frame,
  // since AnchoredAt refuses any clock line after it.
  for (const DemoEvent& event : demo.events) {
    if (event.kind != DemoEvent::Clock) continue;
    have_clock = true;
    *clock = event.seconds;
  }
  if (!have_clock) {
    *error =
        "the demo has no clock line: a run sets its ticket's clock S with \"F clock S\" "
        "at the frame F its game starts";
    return false;
  }
  // The highest last frame that passes is RUN_MAX_FRAMES - 1.
  if (demo.last_frame >= RUN_MAX_FRAMES) {
    *error = "the demo is longer than " + std::to_string(RUN_MAX_FRAMES) + " frames";
    return false;
  }
  return true;
}

namespace {

// Whether the clock of `demo` is set at `start`, the frame its game starts,
// and nowhere after: the lines before, on the title, draw nothing.
bool AnchoredAt(const Demo& demo, int64_t start) {
  bool anchored = false;
  for (const DemoEvent& event : demo.events) {
    if (event.kind != DemoEvent::Clock || event.frame < start) continue;
    if (event.frame > start) return false;
    anchored = true;
  }
  return anchored;
}

}  // namespace

// Runs the checks from the cheapest to explain to the pace, and returns at the first that fails
// with its reason in `error`. The facts are filled in only for a run that passes them all.
Verdict JudgeRun(const std::string& text, const std::optional<TicketPace>& pace,
                 int64_t arrived_ms) {
  Verdict verdict;
  ReplayOutcome outcome;
  Demo demo;
  std::string fault;
  // The demo is needed twice: parsed, for its clock lines and its pace, and replayed, for the
  // score and the frames where the game starts and ends.
  if (!ParseDemo(text, "demo", &demo, &fault) || ReplayDemoText(text, "demo", &outcome) != 0 ||
      !outcome.ran) {
    verdict.error = "the demo could not be replayed";
    return verdict;
  }
  const std::string game = outcome.game;
  if (outcome.games == 0) {
    verdict.error = "the demo starts no game from the title";
    return verdict;
  }
  if (outcome.games > 1) {
    verdict.error = "the demo plays " + std::to_string(outcome.games) + " games: a run is one";
    return verdict;
  }
  if (game == "playing") {
    verdict.error = "the game has not ended (game over or the ending) by the demo's last frame";
    return verdict;
  }
  const int64_t start = outcome.start_frame;
  if (!AnchoredAt(demo, start)) {
    verdict.error = "the run's clock is not set at the frame its game starts (frame " +
                    std::to_string(start) + ")";
    return verdict;
  }
  int64_t clock = 0;
  // AnchoredAt has made sure that there is a clock line at `start`, so the 0 above never reaches
  // the copy key.
  for (const DemoEvent& event : demo.events) {
    if (event.kind == DemoEvent::Clock && event.frame == start) clock = event.seconds;
  }
  // A run without a ticket's pace is judged with no reports and an issue time of 0.
  const Pace judged = JudgePace(demo, start, pace ? pace->reports : std::vector<ProgressReport>{},
                                pace ? pace->issued_ms : 0, arrived_ms);
  if (!judged.error.empty()) {
    verdict.error = judged.error;
    return verdict;
  }
  verdict.listed = true;
  RunFacts& facts = verdict.facts;
  facts.score = outcome.score;
  facts.stage = outcome.stage;
  facts.frames = outcome.frames;
  facts.anchor = start;
  facts.copy_key = CopyKey(demo, start, outcome.ended_frame, clock);
  facts.game_seconds = judged.game_seconds;
  facts.wall_seconds = judged.wall_seconds;
  facts.paused_seconds = judged.paused_seconds;
  facts.slowed = judged.slowed;
  return verdict;
}

namespace {

// Runs judged that are remembered for the requests waiting: far more than
// can be judged while a request waits.
constexpr size_t kJudgedKept = 1024;
// How often a request waiting for its run looks in the store for a verdict
// that another server gave.
constexpr std::chrono::milliseconds kLookAgain{200};

// The refused runs' demos removed at once, and at most so many batches a
// sweep: a sweep never holds the replays up for long.
constexpr int64_t kSweepBatch = 100;
// With batches of 100, one sweep removes at most 2000 demos.
constexpr int kSweepBatchesMax = 20;
constexpr std::chrono::hours kSweepEvery{1};
// A sweep that left demos for later comes back sooner.
constexpr std::chrono::seconds kSweepAgain{10};

// Only differences between two readings mean anything; changes to the system's time do not disturb
// them.
double SteadyMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Verifier::Verifier(Store* store, int64_t refused_demo_seconds)
    : store_(store), refused_demo_seconds_(refused_demo_seconds) {
  // Started in the body, when the members that Work uses are already initialised.
  thread_ = std::thread([this] { Work(); });
}

Verifier::~Verifier() {
  Stop();
}

// Wakes the verifier's thread, then waits until the run has a verdict, whether listed or refused.
// False means that none was seen in time. With a wait of 500 ms the store is looked at after about
// 200, 400 and 500 ms.
bool Verifier::WaitFor(int64_t id, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::unique_lock lock(mutex_);
  woken_ = true;
  changed_.notify_all();
  const auto judged_here = [&] {
    return std::find(judged_.begin(), judged_.end(), id) != judged_.end();
  };
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    // The condition is tested before sleeping, so a verdict announced while the lock was released
    // for the store is not missed.
    if (changed_.wait_until(lock, std::min(deadline, now + kLookAgain), judged_here)) return true;
    // Another server sharing the database may have taken the run.
    lock.unlock();
    std::optional<StoredRun> run;
    try {
      run = store_->FindRun(id);
    } catch (const std::exception&) {
      // The database is away for a moment: the wait goes on.
    }
    lock.lock();
    if (run && Judged(run->status)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

// Returns once the thread has ended, which may mean waiting for the replay in hand. A second call
// finds nothing to join, so the destructor may follow an explicit Stop.
void Verifier::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

// Returns true when no old demo is left to remove. With 250 of them the batches remove 100, 100
// and 50, and the short third one ends the sweep.
bool Verifier::Sweep() {
  const int64_t before = static_cast<int64_t>(std::time(nullptr)) - refused_demo_seconds_;
  int64_t removed = 0;
  bool done = false;
  for (int batch = 0; batch < kSweepBatchesMax && !done; ++batch) {
    const int64_t count = store_->ForgetRefusedDemos(before, kSweepBatch);
    removed += count;
    done = count < kSweepBatch;
    // Held only for the look at `stopping_`, never during the store's work.
    std::lock_guard lock(mutex_);
    if (stopping_) break;
  }
  if (removed > 0) {
    std::fprintf(stderr, "sweep refused_demos_removed=%lld\n", static_cast<long long>(removed));
  }
  return done;
}

void Verifier::Work() {
  // Runs left verifying by a server that stopped during their replay, or
  // whose verdict could not be written: queued again before the next claim.
  bool requeue = true;
  std::chrono::seconds retry{0};
  auto next_sweep = std::chrono::steady_clock::now();
  for (bool first = true;; first = false) {
    {
      std::unique_lock lock(mutex_);
      // Another process may queue runs too: the queue is looked at every
      // second even unwoken. A store that failed is tried again later.
      if (!first) {
        changed_.wait_for(lock, std::max(retry, std::chrono::seconds(1)),
                          [&] { return stopping_ || woken_; });
      }
      if (stopping_) return;
      // Cleared before the queue is read: a request that arrives during the pass sets it again,
      // and the next wait ends at once.
      woken_ = false;
    }
    QueuedRun run;
    try {
      if (requeue) {
        store_->RequeueUnfinished();
        requeue = false;
      }
      if (std::chrono::steady_clock::now() >= next_sweep) {
        // When the sweep throws, `next_sweep` keeps its old value and the sweep is due again on
        // the next pass.
        next_sweep = std::chrono::steady_clock::now() +
                     (Sweep() ? std::chrono::seconds(kSweepEvery) : kSweepAgain);
      }
      while (store_->ClaimRun(&run)) {
        const double started = SteadyMilliseconds();
        std::optional<TicketPace> pace;
        if (!run.ticket.empty()) pace = store_->PaceOf(run.ticket);
        const Verdict verdict = JudgeRun(run.demo, pace, run.submitted_ms);
        const double milliseconds = SteadyMilliseconds() - started;
        const RunFacts& facts = verdict.facts;
        int64_t copied = 0;
        // ListRun can still turn down a run that was judged good: it returns LIST_NAME_TAKEN, the
        // id of the run this one copies, or 0 when it is listed. The assignment must stay in this
        // first condition, as the branches below read `copied`.
        if (verdict.listed && (copied = store_->ListRun(run.id, facts)) == LIST_NAME_TAKEN) {
          std::fprintf(stderr, "verdict run=%lld refused name_taken ms=%.1f\n",
                       static_cast<long long>(run.id), milliseconds);
        } else if (verdict.listed && copied != 0) {
          std::fprintf(stderr, "verdict run=%lld refused copy_of=%lld ms=%.1f\n",
                       static_cast<long long>(run.id), static_cast<long long>(copied),
                       milliseconds);
        } else if (verdict.listed) {
          std::fprintf(stderr,
                       "verdict run=%lld listed score=%d stage=%d frames=%lld game_s=%.1f "
                       "wall_s=%.1f paused_s=%.1f%s ms=%.1f\n",
                       static_cast<long long>(run.id), facts.score, facts.stage,
                       static_cast<long long>(facts.frames), facts.game_seconds, facts.wall_seconds,
                       facts.paused_seconds, facts.slowed ? " slowed" : "", milliseconds);
        } else {
          store_->RefuseRun(run.id, verdict.error);
          std::fprintf(stderr, "verdict run=%lld refused ms=%.1f\n", static_cast<long long>(run.id),
                       milliseconds);
        }
        ++verdicts_;
        std::lock_guard lock(mutex_);
        // Announced only after the store has the verdict, so a request woken by it can read the
        // result there. The oldest id is dropped beyond kJudgedKept; a request still waiting for
        // that one finds it through the store.
        judged_.push_back(run.id);
        if (judged_.size() > kJudgedKept) judged_.pop_front();
        changed_.notify_all();
        if (stopping_) return;
      }
      retry = std::chrono::seconds(0);
    } catch (const std::exception& e) {
      // The run in hand may be claimed and without a verdict; queuing it again lets a later pass
      // judge it.
      requeue = true;
      // Successive failures wait 1, 2, 4 seconds and so on up to the maximum; a pass that empties
      // the queue sets the wait back to 0. A waiting request or Stop cuts the pause short.
      retry = std::min(std::max(retry * 2, std::chrono::seconds(1)),
                       std::chrono::seconds(VERIFIER_RETRY_MAX_SECONDS));
      std::fprintf(stderr, "rungs-server: verifying: %s; trying again in %lld s\n", e.what(),
                   static_cast<long long>(retry.count()));
    }
  }
}
