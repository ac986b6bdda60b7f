#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/blocking_pool.h"
#include "base/pool_queue.h"
#include "base/status.h"

namespace halvane::telephony {

struct ForwardingOptions {
  size_t max_tasks = 4;    // webhook exchanges that run side by side
  size_t max_queued = 64;  // chunks that wait for a free task
};

// Hands call-monitor chunks to a few tasks on the blocking pool that forward
// them, so a slow webhook never holds the reading loop. The destructor lets
// running exchanges end and drops the chunks still waiting.
class ChunkForwarder {
 public:
  // `pool` outlives the forwarder.
  ChunkForwarder(std::function<void(const std::string&)> forward, base::BlockingPool& pool,
                 ForwardingOptions options);
  ChunkForwarder(const ChunkForwarder&) = delete;
  ChunkForwarder& operator=(const ChunkForwarder&) = delete;

  // Queues a chunk. Fails, and the chunk is dropped, when the queue is full
  // or no task runs and the pool refuses one; the text then says why.
  base::Status Post(std::string chunk);

 private:
  const std::function<void(const std::string&)> forward_;
  // Last: destroyed first, it ends the exchanges under way before forward_ goes.
  base::PoolQueue tasks_;
};

}  // namespace halvane::telephony
