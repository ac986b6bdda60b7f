#include "websocket/hub.h"

#include <utility>

#include "log/log.h"
#include "websocket/timing.h"

namespace halvane::websocket {

std::unique_ptr<Hub> NewHub() { return std::make_unique<Hub>(); }

void Hub::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    arrived_.wait(lock, [this] { return !pending_.empty() && !draining_; });
    drain(lock);
  }
}

void Hub::drain(std::unique_lock<std::mutex>& lock) {
  draining_ = true;
  while (!pending_.empty()) {
    Item item = std::move(pending_.front());
    pending_.pop_front();
    ++taken_;
    const bool notify = blocked_senders_ > 0;
    lock.unlock();
    if (notify) taken_cv_.notify_all();
    if (item.taken) item.taken();
    act(item);
    lock.lock();
  }
  draining_ = false;
}

void Hub::act(Item& item) {
  // Held relays came first, so they go out before anything else changes.
  if (item.kind != Kind::kRelay) releaseHeld();
  switch (item.kind) {
    case Kind::kRegister:
      clients_.insert(std::move(item.send));
      break;
    case Kind::kUnregister:
      if (clients_.erase(item.send) > 0) item.send->Close();
      break;
    case Kind::kBroadcast:
      offerToAll(item.message, {item.message});
      break;
    case Kind::kRelay:
      held_.push_back(std::move(item.message));
      // A bound on what is held keeps the pages' queues far from full.
      if (held_.size() >= kMostHeldRelays) releaseHeld();
      break;
    case Kind::kFlush:
      break;
  }
  registered_.store(static_cast<int>(clients_.size()));
}

void Hub::releaseHeld() {
  if (held_.empty()) return;
  if (held_.size() == 1) {
    offerToAll(held_.front(), held_);
  } else {
    // Joined once here, the held messages reach each page as one text, as
    // its writer would have joined them.
    std::string joined;
    AppendJoined(held_, &joined);
    offerToAll(std::make_shared<const std::string>(std::move(joined)), held_);
  }
  held_.clear();
}

void Hub::offerToAll(const Message& text, const std::vector<Message>& messages) {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if ((*it)->Offer(text, messages.size()) || offerUntilFull(**it, messages)) {
      ++it;
    } else {
      // The hub never blocks on a slow page: it drops it instead.
      (*it)->Close();
      it = clients_.erase(it);
    }
  }
}

bool Hub::offerUntilFull(SendQueue& send, const std::vector<Message>& messages) {
  // Only part of them fit: the page gets those, one by one, before it is dropped.
  if (messages.size() == 1) return false;
  for (const Message& m : messages) {
    if (!send.Offer(m)) return false;
  }
  return true;
}

void Hub::handOver(Item item, bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t ticket = ++queued_;
  pending_.push_back(std::move(item));
  if (wait) {
    arrived_.notify_one();
    ++blocked_senders_;
    taken_cv_.wait(lock, [&] { return taken_ >= ticket; });
    --blocked_senders_;
    return;
  }
  // An idle hub takes a connection's request on the sender's thread at once:
  // waking the hub task for every relayed message would cost more than the
  // relay itself. A hub that is busy takes it in its current pass.
  if (!draining_) drain(lock);
}

bool Hub::Broadcast(const std::string& text) {
  const int count = registered_.load();
  if (count == 0) {
    log::Info({"Nobody reached by broadcast"});
    return false;
  }
  log::Info({"Reached", std::to_string(count), "by broadcast"});
  handOver({Kind::kBroadcast, nullptr, std::make_shared<const std::string>(text), nullptr}, true);
  return true;
}

void Hub::registerClient(std::shared_ptr<SendQueue> send, std::function<void()> taken) {
  handOver({Kind::kRegister, std::move(send), nullptr, std::move(taken)}, false);
}

void Hub::unregisterClient(std::shared_ptr<SendQueue> send, std::function<void()> taken) {
  handOver({Kind::kUnregister, std::move(send), nullptr, std::move(taken)}, false);
}

void Hub::relay(Message message, std::function<void()> taken) {
  handOver({Kind::kRelay, nullptr, std::move(message), std::move(taken)}, false);
}

void Hub::flush() { handOver({Kind::kFlush, nullptr, nullptr, nullptr}, false); }

}  // namespace halvane::websocket
