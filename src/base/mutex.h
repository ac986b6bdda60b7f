#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Lock annotations that clang's -Wthread-safety checks at compile time; other
// compilers see nothing. The build that uses clang turns a finding into an error.
#if defined(__clang__)
#define HALVANE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define HALVANE_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) HALVANE_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY HALVANE_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) HALVANE_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) HALVANE_THREAD_ANNOTATION(pt_guarded_by(x))
#define REQUIRES(...) HALVANE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) HALVANE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) HALVANE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) HALVANE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) HALVANE_THREAD_ANNOTATION(assert_capability(x))
#define NO_THREAD_SAFETY_ANALYSIS HALVANE_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace halvane::base {

// A std::mutex that the analysis knows. Lock it through MutexLock.
class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }
  // Tells the analysis that the caller holds the mutex where it cannot see it.
  void AssertHeld() ASSERT_CAPABILITY(this) {}

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds a Mutex for its scope; Unlock and Lock let go of it for a while
// (to run a callback or a task outside the lock) and take it back.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_->Lock(); }
  ~MutexLock() RELEASE() {
    if (held_) mutex_->Unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() RELEASE() {
    mutex_->Unlock();
    held_ = false;
  }
  void Lock() ACQUIRE() {
    mutex_->Lock();
    held_ = true;
  }

 private:
  Mutex* const mutex_;
  bool held_ = true;
};

// A condition variable. Each wait names the Mutex it holds, so the analysis
// can check it. Waits take no predicate, since the analysis cannot see that a
// lambda runs under the lock: callers loop instead, `while (!ready_) cv_.Wait(&mutex_);`.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  void Wait(Mutex* mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex->mutex_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();
  }
  // Returns false once `deadline` has passed; true on a signal (or a spurious
  // wake-up) before it, so callers loop on their condition.
  template <typename Clock, typename Duration>
  bool WaitUntil(Mutex* mutex, const std::chrono::time_point<Clock, Duration>& deadline) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex->mutex_, std::adopt_lock);
    cv_.wait_until(lock, deadline);
    lock.release();
    return Clock::now() < deadline;
  }
  void Signal() { cv_.notify_one(); }
  void SignalAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace halvane::base
