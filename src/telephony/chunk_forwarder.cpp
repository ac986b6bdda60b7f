/*
 * Moves chunks from the posting thread to worker threads through one bounded queue. Post queues a
 * chunk, then wakes an idle task or starts another; Work takes chunks one by one and forwards
 * them. Queue, thread list, idle count and stop flag share one mutex.
 */
#include "telephony/chunk_forwarder.h"

#include <system_error>
#include <utility>

namespace halvane::telephony {

namespace {

base::Status Dropped(const std::string& reason) {
  return base::Status::Error(base::Code::kChunk, "FritzBox phone monitor dropped a chunk: " + reason);
}

}  // namespace

ChunkForwarder::ChunkForwarder(std::function<void(const std::string&)> forward, ForwardingOptions options)
    : forward_(std::move(forward)), options_(std::move(options)) {
  // Room for every task up front: a started thread must never be lost to a
  // failed push_back.
  threads_.reserve(options_.max_tasks);
}

ChunkForwarder::~ChunkForwarder() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    queue_.clear();
    // Joining happens on this copy after the lock is released, since a task needs the mutex to see
    // stopping_ and return.
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& t : threads) t.join();
}

base::Status ChunkForwarder::Post(std::string chunk) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return Dropped("the monitor is stopping");
  if (queue_.size() >= options_.max_queued) return Dropped("forwarding queue full");
  queue_.push_back(std::move(chunk));
  // A woken task counts as idle until it holds the lock again, hence the comparison with the queue
  // length: one idle task and two chunks call for another task.
  if (idle_ >= queue_.size()) {
    wake_.notify_one();
    return base::Status::Ok();
  }
  if (threads_.size() >= options_.max_tasks) return base::Status::Ok();
  try {
    auto task = [this] { Work(); };
    threads_.push_back(options_.start_thread ? options_.start_thread(task) : std::thread(task));
  } catch (const std::system_error& e) {
    // A running task takes the chunk after its exchange; without one it is lost.
    if (threads_.empty()) {
      // The last entry is still this chunk, as the lock has been held since the push.
      queue_.pop_back();
      return Dropped(std::string("cannot start a forwarding task: ") + e.what());
    }
  }
  return base::Status::Ok();
}

void ChunkForwarder::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    std::string chunk = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    forward_(chunk);
    lock.lock();
  }
}

}  // namespace halvane::telephony
