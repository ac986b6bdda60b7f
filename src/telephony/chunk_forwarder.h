#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/status.h"

namespace halvane::telephony {

// Starts a thread that runs the task; throws std::system_error when it cannot.
using ThreadStarter = std::function<std::thread(std::function<void()>)>;

struct ForwardingOptions {
  size_t max_tasks = 4;        // webhook exchanges that run side by side
  size_t max_queued = 64;      // chunks that wait for a free task
  ThreadStarter start_thread;  // null: std::thread
};

// Hands call-monitor chunks to a few owned tasks that forward them, so a slow
// webhook never holds the reading loop. Tasks start on demand and live until
// the forwarder ends; the destructor lets running exchanges end, drops the
// chunks still waiting, and joins every task.
class ChunkForwarder {
 public:
  ChunkForwarder(std::function<void(const std::string&)> forward, ForwardingOptions options);
  ~ChunkForwarder();
  ChunkForwarder(const ChunkForwarder&) = delete;
  ChunkForwarder& operator=(const ChunkForwarder&) = delete;

  // Queues a chunk. Fails, and the chunk is dropped, when the queue is full
  // or no task runs and none can be started; the text then says why.
  base::Status Post(std::string chunk);

 private:
  void Work();

  const std::function<void(const std::string&)> forward_;
  const ForwardingOptions options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;     // GUARDED_BY(mutex_)
  std::vector<std::thread> threads_;  // GUARDED_BY(mutex_)
  size_t idle_ = 0;                   // GUARDED_BY(mutex_)
  bool stopping_ = false;             // GUARDED_BY(mutex_)
};

}  // namespace halvane::telephony
