#include "base/pool_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "support/held_calls.h"
#include "support/limited_threads.h"
#include "support/wait_until.h"

namespace halvane::base {
namespace {

using namespace std::chrono_literals;

TEST(PoolQueueTest, RunsJobsInOrderAtMostMaxTasksAtATime) {
  support::HeldCalls jobs;
  BlockingPool pool;
  {
    PoolQueue queue(pool, 1, 8);
    for (const char* name : {"a", "b", "c"}) ASSERT_EQ(PoolQueue::Posted::kQueued, queue.Post(jobs.Task(name)));
    ASSERT_TRUE(jobs.WaitRunning(1));
    jobs.Open();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), jobs.WaitEnded(3));
  }
  EXPECT_EQ(1u, jobs.MostRunning());
}

TEST(PoolQueueTest, RefusesJobsBeyondTheWaitingBound) {
  support::HeldCalls jobs;
  BlockingPool pool;
  PoolQueue queue(pool, 2, 1);
  // A job waits until a task has taken it, so each is let start before the next.
  ASSERT_EQ(PoolQueue::Posted::kQueued, queue.Post(jobs.Task("a")));
  ASSERT_TRUE(jobs.WaitRunning(1));
  ASSERT_EQ(PoolQueue::Posted::kQueued, queue.Post(jobs.Task("b")));
  ASSERT_TRUE(jobs.WaitRunning(2));
  EXPECT_EQ(PoolQueue::Posted::kQueued, queue.Post(jobs.Task("c")));
  EXPECT_EQ(PoolQueue::Posted::kFull, queue.Post(jobs.Task("d")));
  jobs.Open();
  EXPECT_EQ(3u, jobs.WaitEnded(3).size());
  EXPECT_EQ(2u, jobs.MostRunning());
}

TEST(PoolQueueTest, APoolRefusalDropsTheJobOnlyWhenNoTaskOfTheQueueRuns) {
  {
    BlockingPool pool({4, 8, 30s, support::StartsOnly(0)});
    PoolQueue queue(pool, 2, 8);
    bool ran = false;
    Status refusal;
    EXPECT_EQ(PoolQueue::Posted::kRefused, queue.Post([&ran] { ran = true; }, &refusal));
    EXPECT_EQ("blocking pool: cannot start a thread: " +
                  std::make_error_code(std::errc::resource_unavailable_try_again).message(),
              refusal.text());
    EXPECT_EQ(std::make_error_code(std::errc::resource_unavailable_try_again).message(),
              BlockingPool::RefusalCause(refusal));
    EXPECT_FALSE(ran);
  }
  support::HeldCalls jobs;
  BlockingPool pool({4, 8, 30s, support::StartsOnly(1)});
  PoolQueue queue(pool, 2, 8);
  ASSERT_EQ(PoolQueue::Posted::kQueued, queue.Post(jobs.Task("a")));
  ASSERT_TRUE(jobs.WaitRunning(1));
  // No second task starts: the job waits for the one that runs.
  EXPECT_EQ(PoolQueue::Posted::kQueued, queue.Post(jobs.Task("b")));
  jobs.Open();
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), jobs.WaitEnded(2));
}

TEST(PoolQueueTest, DestructorDropsWaitingJobsAndWaitsForTheRunningOne) {
  support::HeldCalls jobs;
  BlockingPool pool;
  auto queue = std::make_unique<PoolQueue>(pool, 1, 8);
  std::promise<void> dropped;
  std::shared_ptr<void> held_by_waiting(nullptr, [&dropped](void*) { dropped.set_value(); });
  ASSERT_EQ(PoolQueue::Posted::kQueued, queue->Post(jobs.Task("running")));
  ASSERT_TRUE(jobs.WaitRunning(1));
  ASSERT_EQ(PoolQueue::Posted::kQueued, queue->Post([held = std::move(held_by_waiting)] { ADD_FAILURE(); }));
  auto destroyed = std::async(std::launch::async, [&queue] { queue.reset(); });
  ASSERT_EQ(std::future_status::ready, dropped.get_future().wait_for(10s));
  EXPECT_EQ(std::future_status::timeout, destroyed.wait_for(0s));  // the running job holds it
  jobs.Open();
  destroyed.wait();
  EXPECT_EQ(std::vector<std::string>{"running"}, jobs.WaitEnded(1));
}

TEST(PoolQueueTest, AStoppingPoolEndsTheTaskAfterItsJob) {
  // An owner that stops the pool waits for the job under way, not for every
  // job that waits (reports to a service that does not answer, say).
  support::HeldCalls jobs;
  BlockingPool pool;
  PoolQueue queue(pool, 1, 8);
  ASSERT_EQ(PoolQueue::Posted::kQueued, queue.Post(jobs.Task("running")));
  ASSERT_TRUE(jobs.WaitRunning(1));
  ASSERT_EQ(PoolQueue::Posted::kQueued, queue.Post([] { ADD_FAILURE(); }));
  auto stopped = std::async(std::launch::async, [&pool] { pool.Stop(); });
  ASSERT_TRUE(support::WaitUntil([&pool] { return pool.Stopping(); }));
  jobs.Open();
  stopped.wait();
  EXPECT_EQ(std::vector<std::string>{"running"}, jobs.WaitEnded(1));
  EXPECT_EQ(PoolQueue::Posted::kRefused, queue.Post([] { ADD_FAILURE(); }));
}

TEST(PoolQueueTest, AKeptTaskRunsJobsWhenNoThreadCanStartAndEndsWithTheQueue) {
  BlockingPool pool({.start_thread = support::StartsOnly(1)});
  PoolQueue queue(pool, 1, 8);
  ASSERT_TRUE(queue.KeepTask().ok());
  // It stays after each job, and needs no thread to start for the next.
  for (int i = 0; i < 2; ++i) {
    std::promise<void> ran;
    ASSERT_EQ(PoolQueue::Posted::kQueued, queue.Post([&ran] { ran.set_value(); }));
    EXPECT_EQ(std::future_status::ready, ran.get_future().wait_for(10s)) << i;
  }
  queue.Stop();
  EXPECT_EQ(PoolQueue::Posted::kStopping, queue.Post([] { ADD_FAILURE(); }));
  pool.Stop();  // returns: the kept task has ended
}

}  // namespace
}  // namespace halvane::base
