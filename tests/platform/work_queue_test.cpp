// The queue that loads pictures and makes letters behind the game.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/sdl/system.h"

namespace {

struct Log {
  std::mutex mutex;
  std::vector<int> done;
};

struct Job {
  Log* log;
  int number;
  static void Run(void* context) {
    Job& job = *static_cast<Job*>(context);
    std::lock_guard<std::mutex> lock(job.log->mutex);
    job.log->done.push_back(job.number);
  }
};

TEST(WorkQueueTest, JobsRunInOrderAndWaitAllWaitsForEveryOne) {
  Log log;
  std::vector<Job> jobs;
  for (int i = 0; i < 50; ++i) jobs.push_back({&log, i});
  WorkQueue queue;
  for (Job& job : jobs) queue.Add(Job::Run, &job);
  queue.WaitAll();
  std::vector<int> expected;
  for (int i = 0; i < 50; ++i) expected.push_back(i);
  EXPECT_EQ(log.done, expected);
  queue.WaitAll();  // nothing left: returns at once
}

// Stop waits for the job under way and drops the rest; the queue can be used
// again afterwards.
TEST(WorkQueueTest, StopDropsWhatHasNotStartedAndTheQueueStartsAgain) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, open = false;
  } gate;
  WorkQueue queue;
  queue.Add(
      [](void* context) {
        Gate& g = *static_cast<Gate*>(context);
        std::unique_lock<std::mutex> lock(g.mutex);
        g.entered = true;
        g.changed.notify_all();
        g.changed.wait(lock, [&] { return g.open; });
      },
      &gate);
  Log log;
  Job dropped{&log, 1}, later{&log, 2};
  queue.Add(Job::Run, &dropped);
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.changed.wait(lock, [&] { return gate.entered; });
  }
  // The first job ends well after Stop has begun waiting for it.
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::lock_guard<std::mutex> lock(gate.mutex);
    gate.open = true;
    gate.changed.notify_all();
  });
  queue.Stop();
  opener.join();
  EXPECT_TRUE(log.done.empty());
  queue.Add(Job::Run, &later);
  queue.WaitAll();
  EXPECT_EQ(log.done, std::vector<int>{2});
}

}  // namespace
