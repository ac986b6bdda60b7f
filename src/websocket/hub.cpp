#include "websocket/hub.h"

#include <utility>

#include "log/log.h"

namespace halvane::websocket {

Hub::Hub(const config::Services& services, Timing timing)
    : log_(services.log), timing_(timing), task_([this] { Run(); }) {}

Hub::~Hub() { Stop(); }

void Hub::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  arrived_.notify_all();
  if (task_.joinable()) task_.join();
}

void Hub::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    arrived_.wait(lock, [this] { return stopping_ || (!pending_.empty() && !draining_); });
    if (stopping_) return;
    Drain(lock);
  }
}

void Hub::Drain(std::unique_lock<std::mutex>& lock) {
  draining_ = true;
  while (!pending_.empty()) {
    Item item = std::move(pending_.front());
    pending_.pop_front();
    ++taken_;
    const bool notify = blocked_senders_ > 0;
    lock.unlock();
    if (notify) taken_cv_.notify_all();
    if (item.taken) item.taken();
    Act(item);
    lock.lock();
  }
  draining_ = false;
}

void Hub::Act(Item& item) {
  // Held relays came first, so they go out before anything else changes.
  if (item.kind != Kind::kRelay) ReleaseHeld();
  switch (item.kind) {
    case Kind::kRegister:
      clients_.insert(std::move(item.send));
      break;
    case Kind::kUnregister:
      if (clients_.erase(item.send) > 0) item.send->Close();
      break;
    case Kind::kBroadcast:
      OfferToAll(item.message, {item.message});
      break;
    case Kind::kRelay:
      if (held_.Hold(std::move(item.message))) ReleaseHeld();
      break;
    case Kind::kFlush:
      break;
  }
  registered_.store(static_cast<int>(clients_.size()));
}

void Hub::ReleaseHeld() {
  if (held_.Empty()) return;
  RelayBatch::Release release = held_.Take();
  OfferToAll(release.text, release.messages);
}

void Hub::OfferToAll(const Message& text, const std::vector<Message>& messages) {
  for (auto it = clients_.begin(); it != clients_.end();) {
    if ((*it)->Offer(text, messages.size()) || OfferUntilFull(**it, messages)) {
      ++it;
    } else {
      // The hub never blocks on a slow page: it drops it instead.
      (*it)->Close();
      it = clients_.erase(it);
    }
  }
}

bool Hub::OfferUntilFull(SendQueue& send, const std::vector<Message>& messages) {
  // Only part of them fit: the page gets those, one by one, before it is dropped.
  if (messages.size() == 1) return false;
  for (const Message& m : messages) {
    if (!send.Offer(m)) return false;
  }
  return true;
}

void Hub::HandOver(Item item, bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t ticket = ++queued_;
  pending_.push_back(std::move(item));
  if (wait && !stopping_) {
    arrived_.notify_one();
  } else if (!draining_) {
    // An idle hub takes a connection's request on the sender's thread at
    // once: waking the hub task for every relayed message would cost more
    // than the relay itself. A hub that is busy takes it in its current
    // pass. A stopped hub has no task, so its senders take their own.
    Drain(lock);
  }
  if (!wait) return;
  ++blocked_senders_;
  taken_cv_.wait(lock, [&] { return taken_ >= ticket; });
  --blocked_senders_;
}

bool Hub::Broadcast(const std::string& text) {
  const int count = registered_.load();
  if (count == 0) {
    log_.Info({"Nobody reached by broadcast"});
    return false;
  }
  log_.Info({"Reached", std::to_string(count), "by broadcast"});
  HandOver({Kind::kBroadcast, nullptr, std::make_shared<const std::string>(text), nullptr}, true);
  return true;
}

void Hub::RegisterClient(std::shared_ptr<SendQueue> send, std::function<void()> taken) {
  HandOver({Kind::kRegister, std::move(send), nullptr, std::move(taken)}, false);
}

void Hub::UnregisterClient(std::shared_ptr<SendQueue> send, std::function<void()> taken) {
  HandOver({Kind::kUnregister, std::move(send), nullptr, std::move(taken)}, false);
}

void Hub::Relay(Message message, std::function<void()> taken) {
  HandOver({Kind::kRelay, nullptr, std::move(message), std::move(taken)}, false);
}

void Hub::Flush() { HandOver({Kind::kFlush, nullptr, nullptr, nullptr}, false); }

}  // namespace halvane::websocket
