// The job queue behind the frames: the loader's, the saved scores', the
// board's.

#include "platform/common/job_queue.h"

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

using Ticket = JobQueue::Ticket;

// Waiting for a ticket waits for its job and every one before it, never
// for the jobs after.
// On a thread of its own, and run by the caller as the page runs it.
class JobQueueTest : public testing::TestWithParam<JobQueue::Runner> {};

TEST_P(JobQueueTest, JobsRunInOrderAndATicketWaitsForTheJobsBeforeIt) {
  JobQueue queue(GetParam());
  Log log;
  std::vector<Job> jobs;
  for (int i = 0; i < 50; ++i) jobs.push_back({&log, i});
  std::vector<Ticket> tickets;
  for (Job& job : jobs) tickets.push_back(queue.Add(Job::Run, &job));
  queue.WaitFor(tickets[24]);
  {
    std::lock_guard<std::mutex> lock(log.mutex);
    ASSERT_GE(log.done.size(), 25u);
  }
  queue.WaitFor(tickets.back());
  std::vector<int> expected;
  for (int i = 0; i < 50; ++i) expected.push_back(i);
  EXPECT_EQ(log.done, expected);
  queue.WaitFor(tickets.back());  // done already: returns at once
  queue.WaitFor(0);               // the ticket of nothing
  EXPECT_TRUE(queue.Idle());
  EXPECT_FALSE(queue.RunNext());
}

INSTANTIATE_TEST_SUITE_P(Runners, JobQueueTest,
                         testing::Values(JobQueue::Runner::OwnThread, JobQueue::Runner::Caller));

// A job the queue's caller runs is run by RunNext, one at a time, or by a
// wait; nothing runs by itself.
TEST(JobQueueCaller, RunsNothingUntilAskedThenOneJobAtATime) {
  JobQueue queue(JobQueue::Runner::Caller);
  Log log;
  Job first{&log, 1}, second{&log, 2}, third{&log, 3};
  queue.Add(Job::Run, &first);
  queue.Add(Job::Run, &second);
  const Ticket last = queue.Add(Job::Run, &third);
  EXPECT_TRUE(log.done.empty());
  EXPECT_TRUE(queue.RunNext());
  EXPECT_EQ(log.done, std::vector<int>{1});
  queue.Stop();  // drops the rest
  queue.WaitFor(last);
  EXPECT_EQ(log.done, std::vector<int>{1});
  EXPECT_FALSE(queue.RunNext());
}

// Stop tells the job under way to stop, waits for it and drops the rest; a
// ticket of the stopped queue is done; the queue starts again at the next
// job. A wait with a time-out gives up on a job that does not end, and the
// queue's thread ends with its end call.
TEST(JobQueueOwnThread, StopEndsTheJobUnderWayDropsTheRestAndTheQueueStartsAgain) {
  static std::atomic<int> threads_ended = 0;
  threads_ended = 0;
  JobQueue queue(JobQueue::Runner::OwnThread, [] { ++threads_ended; });
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
  } gate;
  const Ticket long_job = queue.Add(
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
  const Ticket dropped_ticket = queue.Add(Job::Run, &dropped);
  {
    std::unique_lock<std::mutex> lock(gate.mutex);
    gate.changed.wait(lock, [&] { return gate.entered; });
  }
  EXPECT_FALSE(queue.WaitFor(long_job, 0.05));  // it waits for `stopping`
  EXPECT_FALSE(queue.Idle());
  queue.Stop();
  EXPECT_EQ(threads_ended, 1);
  EXPECT_TRUE(log.done.empty());
  queue.WaitFor(long_job);
  queue.WaitFor(dropped_ticket);
  EXPECT_TRUE(queue.WaitFor(queue.Add(Job::Run, &later), 10));
  EXPECT_EQ(log.done, std::vector<int>{2});
  queue.Stop();
  queue.Stop();  // stopped already
  EXPECT_EQ(threads_ended, 2);
}

}  // namespace
