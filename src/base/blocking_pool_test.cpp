/*
 * Exercises BlockingPool with real threads: new tasks run beside blocked ones, idle threads end,
 * and destruction waits for a running task. Promises signal when a task has reached a given point,
 * so the tests need not guess at it by sleeping.
 */
#include "base/blocking_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace halvane::base {
namespace {

using namespace std::chrono_literals;

TEST(BlockingPoolTest, BlockedTasksNeverHoldBackNewOnes) {
  BlockingPool pool;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  for (int i = 0; i < 5; ++i) pool.Post([released] { released.wait(); });

  std::promise<void> ran;
  pool.Post([&ran] { ran.set_value(); });
  EXPECT_EQ(std::future_status::ready, ran.get_future().wait_for(30s));
  // Five blocked threads plus the one for the sixth task, which stays alive through the default
  // idle time of 30 seconds.
  EXPECT_EQ(6u, pool.ThreadCount());
  release.set_value();
}

TEST(BlockingPoolTest, IdleThreadsEndAfterTheirLifetime) {
  BlockingPool pool(200ms);
  for (int i = 0; i < 20; ++i) {
    std::promise<void> done;
    pool.Post([&done] { done.set_value(); });
    done.get_future().wait();
  }
  // Polls for up to 300 times 20 ms, 6 seconds, against a lifetime of 200 ms.
  for (int i = 0; i < 300 && pool.ThreadCount() > 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(0u, pool.ThreadCount());

  std::promise<void> again;
  pool.Post([&again] { again.set_value(); });
  EXPECT_EQ(std::future_status::ready, again.get_future().wait_for(30s));
}

TEST(BlockingPoolTest, DestructorWaitsForRunningTasks) {
  std::atomic<bool> finished{false};
  {
    BlockingPool pool;
    std::promise<void> started;
    pool.Post([&] {
      started.set_value();
      std::this_thread::sleep_for(100ms);
      finished = true;
    });
    // Makes sure that the task is already running when the pool's destructor begins.
    started.get_future().wait();
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace halvane::base
