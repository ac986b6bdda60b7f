#include "base/mutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace halvane::base {
namespace {

using namespace std::chrono_literals;

TEST(MutexTest, WaiterSeesWhatTheSignallerWroteUnderTheLock) {
  Mutex mutex;
  CondVar changed;
  int value = 0;
  std::thread writer([&] {
    MutexLock lock(&mutex);
    value = 42;
    changed.SignalAll();
  });
  {
    MutexLock lock(&mutex);
    while (value == 0) changed.Wait(&mutex);
    EXPECT_EQ(42, value);
  }
  writer.join();
}

TEST(MutexTest, TimedWaitReportsTheDeadlineAndHoldsTheLockAgain) {
  Mutex mutex;
  CondVar never;
  MutexLock lock(&mutex);
  const auto deadline = std::chrono::steady_clock::now() + 10ms;
  while (never.WaitUntil(&mutex, deadline)) {
  }
  EXPECT_LE(deadline, std::chrono::steady_clock::now());
  // Let go of the lock for a while and take it back, as a caller running a
  // callback outside it does.
  lock.Unlock();
  std::thread other([&mutex] { MutexLock inner(&mutex); });
  other.join();
  lock.Lock();
}

}  // namespace
}  // namespace halvane::base
