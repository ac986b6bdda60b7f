#include "websocket/hub.h"

#include <thread>
#include <utility>

#include <boost/asio/dispatch.hpp>

#include "log/log.h"

namespace halvane::websocket {

Hub::Hub(const config::Services& services, Executor network, Timing timing)
    : log_(services.log), timing_(timing), strand_(network) {}

Hub::~Hub() { Stop(); }

void Hub::Stop() {
  {
    // Held while it waits: a sender that sees the stop takes over only once
    // the strand's pass that began before it has ended. Passes are short;
    // the hub never waits in one.
    base::MutexLock lock(&stopped_mutex_);
    stopped_.store(true);
    while (on_strand_.load() != 0) std::this_thread::yield();
  }
  { base::MutexLock lock(&taken_mutex_); }
  taken_cv_.SignalAll();
}

void Hub::HandOver(Item item) {
  if (stopped_.load()) return TakeStopped(item);
  // On a connection's thread an idle strand runs the item right here: waking
  // another thread for every relayed message would cost more than the relay.
  boost::asio::dispatch(strand_, [this, item = std::move(item)]() mutable { OnStrand(item); });
}

void Hub::OnStrand(Item& item) {
  on_strand_.fetch_add(1);
  if (!stopped_.load()) {
    Take(item);
    on_strand_.fetch_sub(1);
    return;
  }
  on_strand_.fetch_sub(1);
  TakeStopped(item);
}

void Hub::TakeStopped(Item& item) {
  base::MutexLock lock(&stopped_mutex_);
  Take(item);
}

void Hub::Take(Item& item) {
  if (item.taken) item.taken();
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

bool Hub::Broadcast(const std::string& text) {
  const int count = registered_.load();
  if (count == 0) {
    log_.Info({"Nobody reached by broadcast"});
    return false;
  }
  log_.Info({"Reached", std::to_string(count), "by broadcast"});
  Message message = std::make_shared<const std::string>(text);
  if (stopped_.load() || strand_.get_inner_executor().running_in_this_thread()) {
    HandOver({Kind::kBroadcast, nullptr, std::move(message), nullptr});
    return true;
  }
  // Shared with the strand, which may take the text only after a Stop has
  // let this sender go.
  auto taken = std::make_shared<bool>(false);  // read and written under taken_mutex_
  HandOver({Kind::kBroadcast, nullptr, std::move(message), [this, taken] {
              {
                base::MutexLock lock(&taken_mutex_);
                *taken = true;
              }
              taken_cv_.SignalAll();
            }});
  base::MutexLock lock(&taken_mutex_);
  while (!*taken && !stopped_.load()) taken_cv_.Wait(&taken_mutex_);
  return true;
}

void Hub::RegisterClient(std::shared_ptr<SendQueue> send, std::function<void()> taken) {
  HandOver({Kind::kRegister, std::move(send), nullptr, std::move(taken)});
}

void Hub::UnregisterClient(std::shared_ptr<SendQueue> send, std::function<void()> taken) {
  HandOver({Kind::kUnregister, std::move(send), nullptr, std::move(taken)});
}

void Hub::Relay(Message message, std::function<void()> taken) {
  HandOver({Kind::kRelay, nullptr, std::move(message), std::move(taken)});
}

void Hub::Flush() { HandOver({Kind::kFlush, nullptr, nullptr, nullptr}); }

}  // namespace halvane::websocket
