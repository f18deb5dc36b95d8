#include "board.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "shell/demo.h"
#include "shell/replay.h"

Ticket IssueTicket(Store* store, int64_t now) {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) throw std::runtime_error("no random numbers from the system");
    got += static_cast<size_t>(n);
  }
  Ticket ticket;
  char hex[3];
  for (const unsigned char byte : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    ticket.ticket += hex;
  }
  ticket.clock = now;
  store->AddTicket(ticket.ticket, ticket.clock, now + TICKET_LIFETIME_SECONDS, now);
  return ticket;
}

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
  for (const DemoEvent& event : demo.events) {
    if (event.kind != DemoEvent::Clock) continue;
    if (have_clock || event.frame != 0) {
      *error = "the demo sets the clock at frame " + std::to_string(event.frame) +
               ": a run sets it once, with \"0 clock S\" for its ticket's S";
      return false;
    }
    have_clock = true;
    *clock = event.seconds;
  }
  if (!have_clock) {
    *error = "the demo has no clock line: a run starts with \"0 clock S\" for its ticket's S";
    return false;
  }
  if (demo.last_frame >= RUN_MAX_FRAMES) {
    *error = "the demo is longer than " + std::to_string(RUN_MAX_FRAMES) + " frames";
    return false;
  }
  return true;
}

Verdict JudgeRun(const std::string& text) {
  Verdict verdict;
  ReplayOutcome outcome;
  if (ReplayDemoText(text, "demo", &outcome) != 0 || !outcome.ran) {
    verdict.error = "the demo could not be replayed";
    return verdict;
  }
  const std::string game = outcome.game;
  if (outcome.games == 0) {
    verdict.error = "the demo starts no game from the title";
  } else if (outcome.games > 1) {
    verdict.error = "the demo plays " + std::to_string(outcome.games) + " games: a run is one";
  } else if (game == "playing") {
    verdict.error = "the game has not ended (game over or the ending) by the demo's last frame";
  } else {
    verdict.listed = true;
    verdict.score = outcome.score;
    verdict.stage = outcome.stage;
    verdict.frames = outcome.frames;
  }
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
constexpr int kSweepBatchesMax = 20;
constexpr std::chrono::hours kSweepEvery{1};
// A sweep that left demos for later comes back sooner.
constexpr std::chrono::seconds kSweepAgain{10};

double SteadyMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Verifier::Verifier(Store* store, int64_t refused_demo_seconds)
    : store_(store), refused_demo_seconds_(refused_demo_seconds) {
  thread_ = std::thread([this] { Work(); });
}

Verifier::~Verifier() {
  Stop();
}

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

void Verifier::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

bool Verifier::Sweep() {
  const int64_t before = static_cast<int64_t>(std::time(nullptr)) - refused_demo_seconds_;
  int64_t removed = 0;
  bool done = false;
  for (int batch = 0; batch < kSweepBatchesMax && !done; ++batch) {
    const int64_t count = store_->ForgetRefusedDemos(before, kSweepBatch);
    removed += count;
    done = count < kSweepBatch;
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
      woken_ = false;
    }
    QueuedRun run;
    try {
      if (requeue) {
        store_->RequeueUnfinished();
        requeue = false;
      }
      if (std::chrono::steady_clock::now() >= next_sweep) {
        next_sweep = std::chrono::steady_clock::now() +
                     (Sweep() ? std::chrono::seconds(kSweepEvery) : kSweepAgain);
      }
      while (store_->ClaimRun(&run)) {
        const double started = SteadyMilliseconds();
        const Verdict verdict = JudgeRun(run.demo);
        const double milliseconds = SteadyMilliseconds() - started;
        if (verdict.listed &&
            store_->ListRun(run.id, verdict.score, verdict.stage, verdict.frames)) {
          std::fprintf(stderr, "verdict run=%lld listed score=%d stage=%d frames=%lld ms=%.1f\n",
                       static_cast<long long>(run.id), verdict.score, verdict.stage,
                       static_cast<long long>(verdict.frames), milliseconds);
        } else {
          store_->RefuseRun(run.id, verdict.error);
          std::fprintf(stderr, "verdict run=%lld refused ms=%.1f\n", static_cast<long long>(run.id),
                       milliseconds);
        }
        ++verdicts_;
        std::lock_guard lock(mutex_);
        judged_.push_back(run.id);
        if (judged_.size() > kJudgedKept) judged_.pop_front();
        changed_.notify_all();
        if (stopping_) return;
      }
      retry = std::chrono::seconds(0);
    } catch (const std::exception& e) {
      requeue = true;
      retry = std::min(std::max(retry * 2, std::chrono::seconds(1)),
                       std::chrono::seconds(VERIFIER_RETRY_MAX_SECONDS));
      std::fprintf(stderr, "rungs-server: verifying: %s; trying again in %lld s\n", e.what(),
                   static_cast<long long>(retry.count()));
    }
  }
}
