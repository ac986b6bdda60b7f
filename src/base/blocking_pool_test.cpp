#include "base/blocking_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "support/wait_until.h"

namespace halvane::base {
namespace {

using namespace std::chrono_literals;

// Tasks that block until the test opens them, counting those that ran.
class Gate {
 public:
  std::function<void()> Task() {
    return [this] {
      released_.wait();
      ++ran_;
    };
  }
  void Open() { release_.set_value(); }
  int Ran() const { return ran_; }

 private:
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  std::atomic<int> ran_{0};
};

// Starts real threads and counts them; while *failing is set, fails as a
// system out of threads does.
ThreadStarter FailsWhile(const std::atomic<bool>* failing, std::atomic<int>* started) {
  return [failing, started](std::function<void()> task) {
    if (*failing) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    ++*started;
    return std::thread(std::move(task));
  };
}

TEST(BlockingPoolTest, BlockedTasksNeverHoldBackNewOnes) {
  // The gate and the promise outlive the pool, whose end joins the tasks that use them.
  Gate gate;
  std::promise<void> ran;
  BlockingPool pool;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(pool.Post(gate.Task()).ok());

  ASSERT_TRUE(pool.Post([&ran] { ran.set_value(); }).ok());
  EXPECT_EQ(std::future_status::ready, ran.get_future().wait_for(30s));
  EXPECT_EQ(6u, pool.ThreadCount());
  gate.Open();
}

TEST(BlockingPoolTest, TasksBeyondTheThreadBoundWaitAndAllRun) {
  std::atomic<bool> failing{false};
  std::atomic<int> started{0};
  Gate gate;
  {
    BlockingPool pool({2, 8, 30s, FailsWhile(&failing, &started)});
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(pool.Post(gate.Task()).ok()) << i;
    EXPECT_EQ(2u, pool.ThreadCount());
    gate.Open();
  }
  EXPECT_EQ(10, gate.Ran());
  EXPECT_EQ(2, started);
}

TEST(BlockingPoolTest, FullQueueRefusesTheTask) {
  Gate gate;
  std::atomic<bool> refused_ran{false};
  {
    BlockingPool pool({1, 1, 30s, nullptr});
    ASSERT_TRUE(pool.Post(gate.Task()).ok());
    ASSERT_TRUE(pool.Post(gate.Task()).ok());
    // What the refused task holds posts again as it goes, as a connection
    // does; the pool must have let go of its lock by then.
    Status posted_on_drop;
    std::shared_ptr<void> holds(nullptr, [&](void*) { posted_on_drop = pool.Post([] {}); });
    Status full = pool.Post([&refused_ran, holds = std::move(holds)] { refused_ran = true; });
    EXPECT_EQ(Code::kBusy, full.code());
    EXPECT_EQ("blocking pool: queue full (1 tasks waiting)", full.text());
    EXPECT_EQ(Code::kBusy, posted_on_drop.code());
    gate.Open();
  }
  EXPECT_EQ(2, gate.Ran());
  EXPECT_FALSE(refused_ran);
}

TEST(BlockingPoolTest, FailedStartWithoutThreadsRefusesTheTaskAndUndoesItsCount) {
  std::atomic<bool> failing{true};
  std::atomic<int> started{0};
  std::atomic<int> refused_ran{0};
  std::promise<void> ran;
  {
    BlockingPool pool({4, 8, 30s, FailsWhile(&failing, &started)});
    for (int i = 0; i < 2; ++i) {
      Status refused = pool.Post([&refused_ran] { ++refused_ran; });
      EXPECT_EQ(Code::kBusy, refused.code());
      EXPECT_EQ("blocking pool: cannot start a thread: " +
                    std::make_error_code(std::errc::resource_unavailable_try_again).message(),
                refused.text());
      EXPECT_EQ(0u, pool.ThreadCount());
    }
    failing = false;
    ASSERT_TRUE(pool.Post([&ran] { ran.set_value(); }).ok());
    EXPECT_EQ(std::future_status::ready, ran.get_future().wait_for(30s));
  }  // returns: no thread is counted that never started
  EXPECT_EQ(0, refused_ran);
}

TEST(BlockingPoolTest, FailedStartBesideABusyThreadRefusesTheTask) {
  // The busy thread may never come back (a watcher's loop): the task must not wait for it.
  std::atomic<bool> failing{false};
  std::atomic<int> started{0};
  Gate gate;
  {
    BlockingPool pool({4, 8, 30s, FailsWhile(&failing, &started)});
    ASSERT_TRUE(pool.Post(gate.Task()).ok());
    failing = true;
    EXPECT_EQ(Code::kBusy, pool.Post(gate.Task()).code());
    EXPECT_EQ(1u, pool.ThreadCount());
    gate.Open();
  }
  EXPECT_EQ(1, gate.Ran());
  EXPECT_EQ(1, started);
}

TEST(BlockingPoolTest, IdleThreadsEndAfterTheirLifetime) {
  std::atomic<int> done{0};
  std::promise<void> again;
  BlockingPool pool({32, 8, 200ms, nullptr});
  for (int i = 1; i <= 20; ++i) {
    ASSERT_TRUE(pool.Post([&done] { ++done; }).ok());
    ASSERT_TRUE(support::WaitUntil([&done, i] { return done == i; }));
  }
  EXPECT_TRUE(support::WaitUntil([&pool] { return pool.ThreadCount() == 0; }));

  ASSERT_TRUE(pool.Post([&again] { again.set_value(); }).ok());
  EXPECT_EQ(std::future_status::ready, again.get_future().wait_for(30s));
}

TEST(BlockingPoolTest, DestructorWaitsForRunningTasks) {
  std::atomic<bool> finished{false};
  std::promise<void> started;
  {
    BlockingPool pool;
    ASSERT_TRUE(pool.Post([&] {
                      started.set_value();
                      std::this_thread::sleep_for(100ms);
                      finished = true;
                    })
                    .ok());
    started.get_future().wait();
  }
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace halvane::base
