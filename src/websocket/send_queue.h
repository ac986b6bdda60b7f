#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace websocket {

using Message = std::shared_ptr<const std::string>;

// The messages waiting for one page. Only the hub offers and closes; only the
// page's writer takes. Nobody ever waits on it: a writer that finds it empty
// asks to be woken, and the next Offer or Close wakes it once.
class SendQueue {
 public:
  // `wake` is called (without the lock held) when a waiting writer has work.
  SendQueue(std::size_t capacity, std::function<void()> wake);

  // Adds a message unless the queue is full or closed; false then.
  bool Offer(Message message);
  // After Close the writer still gets what is queued, then `closed`.
  void Close();

  struct Batch {
    std::vector<Message> messages;  // the first one and every one waiting at this moment
    bool closed = false;            // nothing left and the queue is closed
  };
  // Takes everything queued. When the batch is empty and not closed, the
  // writer is registered for one wake-up.
  Batch TakeAll();

 private:
  const std::size_t capacity_;
  const std::function<void()> wake_;
  std::mutex mutex_;
  std::deque<Message> items_;  // GUARDED_BY(mutex_)
  bool closed_ = false;        // GUARDED_BY(mutex_)
  bool waiting_ = false;       // GUARDED_BY(mutex_): the writer asked to be woken
};

}  // namespace websocket
