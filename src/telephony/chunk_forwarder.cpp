#include "telephony/chunk_forwarder.h"

#include <utility>

namespace halvane::telephony {

namespace {

base::Status Dropped(const std::string& reason) {
  return base::Status::Error(base::Code::kBusy, "FritzBox phone monitor dropped a chunk: " + reason);
}

}  // namespace

ChunkForwarder::ChunkForwarder(std::function<void(const std::string&)> forward, base::BlockingPool& pool,
                               ForwardingOptions options)
    : forward_(std::move(forward)), tasks_(pool, options.max_tasks, options.max_queued) {}

base::Status ChunkForwarder::Post(std::string chunk) {
  base::Status refusal;
  switch (tasks_.Post([this, chunk = std::move(chunk)] { forward_(chunk); }, &refusal)) {
    case base::PoolQueue::Posted::kQueued:
      return base::Status::Ok();
    case base::PoolQueue::Posted::kFull:
      return Dropped("forwarding queue full");
    case base::PoolQueue::Posted::kStopping:
      return Dropped("the monitor is stopping");
    case base::PoolQueue::Posted::kRefused:
      break;
  }
  return Dropped("cannot start a forwarding task: " + base::BlockingPool::RefusalCause(refusal));
}

}  // namespace halvane::telephony
