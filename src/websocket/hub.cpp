#include "websocket/hub.h"

#include <utility>

#include "logger/log.h"

namespace websocket {

std::unique_ptr<Hub> NewHub() { return std::make_unique<Hub>(); }

void Hub::Run() {
  for (;;) {
    Item item;
    bool notify = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      arrived_.wait(lock, [this] { return !pending_.empty(); });
      item = std::move(pending_.front());
      pending_.pop_front();
      ++taken_;
      notify = blocked_senders_ > 0;
    }
    if (notify) taken_cv_.notify_all();
    if (item.taken) item.taken();
    act(item);
  }
}

void Hub::act(Item& item) {
  switch (item.kind) {
    case Kind::kRegister:
      clients_.insert(std::move(item.send));
      break;
    case Kind::kUnregister:
      if (clients_.erase(item.send) > 0) item.send->Close();
      break;
    case Kind::kBroadcast:
      for (auto it = clients_.begin(); it != clients_.end();) {
        if ((*it)->Offer(item.message)) {
          ++it;
        } else {
          // The hub never blocks on a slow page: it drops it instead.
          (*it)->Close();
          it = clients_.erase(it);
        }
      }
      break;
  }
  registered_.store(static_cast<int>(clients_.size()));
}

void Hub::handOver(Item item, bool wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t ticket = ++queued_;
  pending_.push_back(std::move(item));
  arrived_.notify_one();
  if (!wait) return;
  ++blocked_senders_;
  taken_cv_.wait(lock, [&] { return taken_ >= ticket; });
  --blocked_senders_;
}

bool Hub::Broadcast(const std::string& text) {
  const int count = registered_.load();
  if (count == 0) {
    logger::Info({"Nobody reached by broadcast"});
    return false;
  }
  logger::Info({"Reached", std::to_string(count), "by broadcast"});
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
  handOver({Kind::kBroadcast, nullptr, std::move(message), std::move(taken)}, false);
}

}  // namespace websocket
