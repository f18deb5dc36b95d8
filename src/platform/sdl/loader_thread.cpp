// The loader on a thread of its own, for the systems that have threads.
//
// SDL keeps a thread's error text in memory it frees by itself only for the
// threads it made: the loader's thread frees it when it ends (SDL_TLSCleanup).
#include <SDL.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/sdl/loader.h"

namespace {

// The running loader. Everything but `thread` changes under `mutex`; `done`
// counts the jobs finished in order, so a ticket is done once `done` reaches
// it.
struct Loader {
  struct Job {
    LoaderJob run;
    void* context;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> waiting;  // added, not started, in order
  Ticket added = 0;
  Ticket done = 0;
  std::atomic<bool> stopping = false;
  std::thread thread;

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return !waiting.empty() || stopping; });
      if (stopping) break;
      const Job job = waiting.front();
      waiting.pop_front();
      lock.unlock();
      job.run(job.context, stopping);
      lock.lock();
      ++done;
      changed.notify_all();
    }
    lock.unlock();
    SDL_TLSCleanup();
  }
};

// None until the first job is added, and again after StopLoader.
std::unique_ptr<Loader> loader;

}  // namespace

Ticket AddJob(LoaderJob job, void* context) {
  if (!loader) {
    loader = std::make_unique<Loader>();
    loader->thread = std::thread([running = loader.get()] { running->Run(); });
  }
  std::lock_guard<std::mutex> lock(loader->mutex);
  loader->waiting.push_back({job, context});
  loader->changed.notify_all();
  return ++loader->added;
}

void WaitFor(Ticket ticket) {
  if (!loader) return;
  std::unique_lock<std::mutex> lock(loader->mutex);
  // (A ticket of a loader stopped since is done: at most this loader's jobs
  // are waited for.)
  const Ticket last = ticket < loader->added ? ticket : loader->added;
  loader->changed.wait(lock, [&] { return loader->done >= last; });
}

void StopLoader() {
  if (!loader) return;
  {
    std::lock_guard<std::mutex> lock(loader->mutex);
    loader->stopping = true;
    loader->changed.notify_all();
  }
  loader->thread.join();
  loader.reset();
}
