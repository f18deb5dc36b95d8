// Background work on a thread of its own, for the systems that have threads.
//
// SDL keeps a thread's error text in memory it frees by itself only for the
// threads it made: these threads free it when they end (SDL_TLSCleanup).
#include <SDL.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/sdl/system.h"

struct BackgroundWork::Thread {
  std::thread thread;
};

bool BackgroundWork::Start(void (*work)(void*), void* context) {
  Wait();
  thread_ = new Thread{std::thread([work, context] {
    work(context);
    SDL_TLSCleanup();
  })};
  return true;
}

void BackgroundWork::Wait() {
  if (!thread_) return;
  thread_->thread.join();
  delete thread_;
  thread_ = nullptr;
}

struct WorkQueue::Thread {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::pair<void (*)(void*), void*>> jobs;  // the first is under way, or next
  bool stop = false;
  std::thread thread;

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return !jobs.empty() || stop; });
      if (stop) break;
      const auto [job, context] = jobs.front();
      lock.unlock();
      job(context);
      lock.lock();
      jobs.pop_front();
      changed.notify_all();
    }
    lock.unlock();
    SDL_TLSCleanup();
  }
};

void WorkQueue::Add(void (*job)(void*), void* context) {
  if (!thread_) {
    Thread* started = thread_ = new Thread;
    started->thread = std::thread([started] { started->Run(); });
  }
  std::lock_guard<std::mutex> lock(thread_->mutex);
  thread_->jobs.emplace_back(job, context);
  thread_->changed.notify_all();
}

void WorkQueue::WaitAll() {
  if (!thread_) return;
  std::unique_lock<std::mutex> lock(thread_->mutex);
  thread_->changed.wait(lock, [&] { return thread_->jobs.empty(); });
}

void WorkQueue::Stop() {
  if (!thread_) return;
  {
    std::lock_guard<std::mutex> lock(thread_->mutex);
    thread_->stop = true;
    thread_->changed.notify_all();
  }
  thread_->thread.join();
  delete thread_;
  thread_ = nullptr;
}
