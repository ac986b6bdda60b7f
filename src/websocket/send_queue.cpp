#include "websocket/send_queue.h"

#include <utility>

namespace websocket {

SendQueue::SendQueue(std::size_t capacity, std::function<void()> wake)
    : capacity_(capacity), wake_(std::move(wake)) {}

bool SendQueue::Offer(Message message) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_ || items_.size() >= capacity_) return false;
    items_.push_back(std::move(message));
    wake = std::exchange(waiting_, false);
  }
  if (wake) wake_();
  return true;
}

void SendQueue::Close() {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    closed_ = true;
    wake = std::exchange(waiting_, false);
  }
  if (wake) wake_();
}

SendQueue::Batch SendQueue::TakeAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  Batch batch;
  batch.messages.assign(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
  items_.clear();
  batch.closed = batch.messages.empty() && closed_;
  waiting_ = batch.messages.empty() && !closed_;
  return batch;
}

}  // namespace websocket
