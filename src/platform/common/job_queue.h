// Work done behind the frames, one job after another in the order added:
// the loader's letters and sounds, the saved scores, the board's requests.
//
// A queue runs its jobs on a thread of its own, started by the first job and
// again by the first job after a Stop; or, where there are no threads (the
// page), on the caller's: when a ticket is waited for, and one at a time with
// RunNext. Only one thread adds jobs, waits for them and stops the queue;
// the jobs themselves run on the queue's.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class JobQueue {
 public:
  // A job: `stopping` is set when the queue stops; a long job may watch it
  // and give up early.
  using Job = void (*)(void* context, const std::atomic<bool>& stopping);
  // A job's place in the order: waiting for it waits for every job before
  // it. 0 is the ticket of nothing.
  using Ticket = long;

  enum class Runner {
    OwnThread,  // a thread of the queue's own
    Caller,     // the thread that waits (and calls RunNext)
  };

  // `thread_end`, if given, is called on the queue's thread as it ends.
  explicit JobQueue(Runner runner, void (*thread_end)() = nullptr);
  ~JobQueue();  // stops
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;

  Ticket Add(Job job, void* context);
  // Returns once the job of `ticket`, and so every job added before it, is
  // done, or was dropped by Stop.
  void WaitFor(Ticket ticket);
  // As WaitFor, for `seconds` at most; true when the job is done by then.
  bool WaitFor(Ticket ticket, double seconds);
  // Drops the jobs not started, tells the one under way to stop and waits
  // for it; the next Add starts the queue again.
  void Stop();

  // A queue run by its caller: runs the next job, if any. False when none
  // was waiting.
  bool RunNext();
  bool Idle();  // no job waiting or under way

 private:
  struct Entry {
    Job job;
    void* context;
  };
  void Work();
  void RunEntry(std::unique_lock<std::mutex>& lock);

  const Runner runner_;
  void (*const thread_end_)();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Entry> waiting_;  // added, not started, in order
  Ticket added_ = 0;
  Ticket done_ = 0;  // jobs finished or dropped, in order
  bool running_ = false;
  bool ending_ = false;  // the queue's thread is told to end
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};
