#pragma once

#include <cstddef>
#include <vector>

#include "websocket/send_queue.h"
#include "websocket/timing.h"

namespace halvane::websocket {

// The relayed messages the hub holds back. A page that sends a burst gets it
// back as one frame instead of one frame per message, which is what keeps the
// pages' queues far from full: the hub holds relays until the sending
// connection flushes, or until `most_held` are held.
class RelayBatch {
 public:
  explicit RelayBatch(std::size_t most_held = kMostHeldRelays) : most_held_(most_held) {}

  // Holds `message`; true when the batch is full and must be released now.
  bool Hold(Message message);

  bool Empty() const { return held_.empty(); }

  // What the pages get: `text` holds `messages` joined by "\n" (the one
  // message itself when there is one), so it is joined once for every page.
  struct Release {
    Message text;
    std::vector<Message> messages;
  };
  // Hands out the held messages and empties the batch. REQUIRES: !Empty().
  Release Take();

 private:
  const std::size_t most_held_;
  std::vector<Message> held_;
};

}  // namespace halvane::websocket
