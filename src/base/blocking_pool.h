#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <string>
#include <thread>

#include "base/mutex.h"
#include "base/status.h"

namespace halvane::base {

// Starts a thread that runs the task; throws std::system_error when it cannot.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

struct BlockingPoolOptions {
  // A workstation's peak is about a dozen blocking tasks at once: a few
  // pages' requests, program starts and browsers, the intake's hand-overs,
  // the CRS watch and the start-up. 32 is that twice over, and caps what a
  // flood of requests can make the process spend on threads.
  size_t max_threads = 32;
  // Tasks waiting for one of those threads. A waiting task costs only its
  // closure, so the queue is long: a burst of blocking requests waits
  // rather than fails.
  size_t max_queued = 1024;
  std::chrono::milliseconds idle_lifetime{std::chrono::seconds(30)};
  ThreadStarter start_thread;  // null: std::thread
};

// Runs tasks that may block for long. A task waits for no other while fewer
// than `max_threads` run: when no thread is idle, a new one starts. Beyond
// that, up to `max_queued` tasks wait in order. Threads that stay idle for
// `idle_lifetime` end. Stop, or else the destructor, runs what waits and then
// joins every thread.
class BlockingPool {
 public:
  explicit BlockingPool(BlockingPoolOptions options = {});
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Runs what waits, joins every thread and refuses every later task. For an
  // owner that must end the tasks before what they use goes, while the pool
  // itself stays; a second call does nothing. Never called from a task.
  void Stop();
  // Whether Stop (or the destructor) has begun: a task that loops over work
  // of its own ends at the next step.
  bool Stopping() const;

  // Ok when the task will run. An error, and the task is dropped, when the
  // queue is full, when it needs a new thread and none can be started, or
  // while the pool is being destroyed. Never throws.
  [[nodiscard]] Status Post(std::function<void()> task);

  // Threads alive at this moment.
  size_t ThreadCount() const;

  // The cause alone of a refusal of Post, without the pool's words around it:
  // the system's reason when a thread could not start ("Resource temporarily
  // unavailable"), else "queue full (<n> tasks waiting)", "stopping" or "out
  // of memory".
  static std::string RefusalCause(const Status& refusal);

 private:
  // Finds the new task, queued last, a thread; an error leaves it to the caller to take back.
  Status Dispatch() REQUIRES(mutex_);
  Status StartThread() REQUIRES(mutex_);
  void Work();

  const BlockingPoolOptions options_;
  mutable Mutex mutex_;
  CondVar wake_;
  CondVar ended_;
  std::deque<std::function<void()>> tasks_ GUARDED_BY(mutex_);
  size_t threads_ GUARDED_BY(mutex_) = 0;
  size_t starting_ GUARDED_BY(mutex_) = 0;  // started, not yet in their loop
  size_t idle_ GUARDED_BY(mutex_) = 0;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::list<std::thread> running_ GUARDED_BY(mutex_);
  std::list<std::thread> ended_threads_ GUARDED_BY(mutex_);  // left their loop, not yet joined
};

}  // namespace halvane::base
