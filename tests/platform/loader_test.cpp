// The loader that makes letters and decodes sounds behind the game.

#include "platform/sdl/loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Log {
  std::mutex mutex;
  std::vector<int> done;
};

struct Job {
  Log* log;
  int number;
  static void Run(void* context, const std::atomic<bool>&) {
    Job& job = *static_cast<Job*>(context);
    std::lock_guard<std::mutex> lock(job.log->mutex);
    job.log->done.push_back(job.number);
  }
};

class LoaderTest : public testing::Test {
 protected:
  void TearDown() override { StopLoader(); }
};

// Waiting for a ticket waits for its job and every one before it, never
// for the jobs after.
TEST_F(LoaderTest, JobsRunInOrderAndATicketWaitsForTheJobsBeforeIt) {
  Log log;
  std::vector<Job> jobs;
  for (int i = 0; i < 50; ++i) jobs.push_back({&log, i});
  std::vector<Ticket> tickets;
  for (Job& job : jobs) tickets.push_back(AddJob(Job::Run, &job));
  WaitFor(tickets[24]);
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_GE(log.done.size(), 25u);
  }
  WaitFor(tickets.back());
  std::vector<int> expected;
  for (int i = 0; i < 50; ++i) expected.push_back(i);
  EXPECT_EQ(log.done, expected);
  WaitFor(tickets.back());  // done already: returns at once
  WaitFor(0);               // the ticket of nothing
}

// StopLoader tells the job under way to stop, waits for it and drops the
// rest; a ticket of the stopped loader is done; the loader starts again at
// the next job.
TEST_F(LoaderTest, StopEndsTheJobUnderWayDropsTheRestAndTheLoaderStartsAgain) {
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
  } gate;
  const Ticket long_job = AddJob(
      [](void* context, const std::atomic<bool>& stopping) {
        Gate& g = *static_cast<Gate*>(context);
        {
          std::lock_guard<std::mutex> lock(g.mutex);
          g.entered = true;
          g.changed.notify_all();
        }
        while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      &gate);
  Log log;
  Job dropped{&log, 1}, later{&log, 2};
  const Ticket dropped_ticket = AddJob(Job::Run, &dropped);
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.changed.wait(lock, [&] { return gate.entered; });
  }
  StopLoader();
  EXPECT_TRUE(log.done.empty());
  WaitFor(long_job);
  WaitFor(dropped_ticket);
  WaitFor(AddJob(Job::Run, &later));
  EXPECT_EQ(log.done, std::vector<int>{2});
  StopLoader();
  StopLoader();  // stopped already
}

}  // namespace
