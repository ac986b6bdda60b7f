/*
 * Collects relayed messages and hands them out as one joined text along with the separate
 * messages.
 */
#include "websocket/relay_batch.h"

#include <memory>
#include <string>
#include <utility>

namespace halvane::websocket {

bool RelayBatch::Hold(Message message) {
  held_.push_back(std::move(message));
  return held_.size() >= most_held_;
}

RelayBatch::Release RelayBatch::Take() {
  Release release;
  release.messages.swap(held_);
  // A single message is shared as it is, which saves copying its text.
  if (release.messages.size() == 1) {
    release.text = release.messages.front();
  } else {
    std::string joined;
    AppendJoined(release.messages, &joined);
    release.text = std::make_shared<const std::string>(std::move(joined));
  }
  return release;
}

}  // namespace halvane::websocket
