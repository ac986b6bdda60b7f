#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"

namespace halvane::websocket {

using Message = std::shared_ptr<const std::string>;

// Appends `texts` to `out` joined by "\n", the way one frame carries messages
// that piled up.
//
// Kept for callers: the pages split each frame at "\n" into messages, and
// have always done so; a relayed message has its line feeds made blanks
// (RelayText) so that it stays one. See README "Kept for callers".
void AppendJoined(const std::vector<Message>& texts, std::string* out);

// The messages waiting for one page. Only the hub offers and closes; only the
// page's writer takes. Nobody ever waits on it: a writer that finds it empty
// asks to be woken, and the next Offer or Close wakes it once.
class SendQueue {
 public:
  // `wake` is called (without the lock held) when a waiting writer has work.
  SendQueue(std::size_t capacity, std::function<void()> wake);

  // Adds `text`, which holds `count` messages already joined by "\n", unless
  // the queue is closed or has no room for all of them; false then.
  bool Offer(Message text, std::size_t count = 1);
  // After Close the writer still gets what is queued, then `closed`.
  void Close();

  struct Batch {
    std::vector<Message> texts;  // everything queued at this moment, oldest first
    bool closed = false;         // nothing left and the queue is closed
  };
  // Takes everything queued. When the batch is empty and not closed, the
  // writer is registered for one wake-up.
  Batch TakeAll();

 private:
  const std::size_t capacity_;  // in messages
  const std::function<void()> wake_;
  base::Mutex mutex_;
  std::deque<Message> texts_ GUARDED_BY(mutex_);
  std::size_t count_ GUARDED_BY(mutex_) = 0;  // messages in texts_
  bool closed_ GUARDED_BY(mutex_) = false;
  bool waiting_ GUARDED_BY(mutex_) = false;  // the writer asked to be woken
};

}  // namespace halvane::websocket
