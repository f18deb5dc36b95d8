/*
 * Runs jobs one at a time in the order added, on a worker thread or on the caller's. One mutex
 * guards the list and the counts, and one condition variable announces new jobs, finished jobs and
 * the end. A ticket is the count of jobs added so far, so its job is done once done_ reaches it.
 */
#include "platform/common/job_queue.h"

#include <chrono>

JobQueue::JobQueue(Runner runner, void (*thread_end)())
    : runner_(runner), thread_end_(thread_end) {}

JobQueue::~JobQueue() {
  Stop();
}

JobQueue::Ticket JobQueue::Add(Job job, void* context) {
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_.push_back({job, context});
  // Stop leaves thread_ joined and so not joinable, which makes the next Add start a fresh one.
  if (runner_ == Runner::OwnThread && !thread_.joinable())
    thread_ = std::thread([this] { Work(); });
  changed_.notify_all();
  return ++added_;
}

// Runs the first job waiting, with `lock` held before and after but not
// while it runs.
void JobQueue::RunEntry(std::unique_lock<std::mutex>& lock) {
  const Entry entry = waiting_.front();
  waiting_.pop_front();
  running_ = true;
  lock.unlock();
  entry.job(entry.context, stopping_);
  lock.lock();
  running_ = false;
  ++done_;
  changed_.notify_all();
}

void JobQueue::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
    if (ending_) break;
    RunEntry(lock);
  }
  lock.unlock();
  if (thread_end_ != nullptr) thread_end_();
}

void JobQueue::WaitFor(Ticket ticket) {
  WaitFor(ticket, -1);
}

bool JobQueue::WaitFor(Ticket ticket, double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  // (A ticket given out before a Stop is done: at most the jobs added since
  // are waited for.)
  const Ticket last = ticket < added_ ? ticket : added_;
  // The waiting thread runs the jobs itself, so `seconds` sets no limit here.
  if (runner_ == Runner::Caller) {
    while (done_ < last && !waiting_.empty()) RunEntry(lock);
    return true;
  }
  const auto done = [&] { return done_ >= last; };
  if (seconds < 0) {
    changed_.wait(lock, done);
    return true;
  }
  return changed_.wait_for(lock, std::chrono::duration<double>(seconds), done);
}

void JobQueue::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.clear();
    stopping_ = true;
    ending_ = true;
    changed_.notify_all();
  }
  // Joined without the lock, which the worker needs to finish its job and see ending_.
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  // Dropped jobs count as done: with 5 added and 2 finished, done_ becomes 5 and ticket 4 no
  // longer waits.
  done_ = added_;
  stopping_ = false;
  ending_ = false;
}

bool JobQueue::RunNext() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (waiting_.empty()) return false;
  RunEntry(lock);
  return true;
}

bool JobQueue::Idle() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_.empty() && !running_;
}
