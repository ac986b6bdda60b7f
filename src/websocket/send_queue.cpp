#include "websocket/send_queue.h"

#include <iterator>
#include <utility>

namespace halvane::websocket {

void AppendJoined(const std::vector<Message>& texts, std::string* out) {
  if (texts.empty()) return;
  std::size_t size = out->size() + texts.size() - 1;
  for (const Message& t : texts) size += t->size();
  out->reserve(size);
  *out += *texts.front();
  for (std::size_t i = 1; i < texts.size(); ++i) {
    *out += '\n';
    *out += *texts[i];
  }
}

SendQueue::SendQueue(std::size_t capacity, std::function<void()> wake)
    : capacity_(capacity), wake_(std::move(wake)) {}

bool SendQueue::Offer(Message text, std::size_t count) {
  bool wake = false;
  {
    base::MutexLock lock(&mutex_);
    if (closed_ || count_ + count > capacity_) return false;
    texts_.push_back(std::move(text));
    count_ += count;
    wake = std::exchange(waiting_, false);
  }
  if (wake) wake_();
  return true;
}

void SendQueue::Close() {
  bool wake = false;
  {
    base::MutexLock lock(&mutex_);
    if (closed_) return;
    closed_ = true;
    wake = std::exchange(waiting_, false);
  }
  if (wake) wake_();
}

SendQueue::Batch SendQueue::TakeAll() {
  base::MutexLock lock(&mutex_);
  Batch batch;
  batch.texts.assign(std::make_move_iterator(texts_.begin()), std::make_move_iterator(texts_.end()));
  texts_.clear();
  count_ = 0;
  batch.closed = batch.texts.empty() && closed_;
  waiting_ = batch.texts.empty() && !closed_;
  return batch;
}

}  // namespace halvane::websocket
