#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

#include "config/services.h"
#include "websocket/relay_batch.h"
#include "websocket/send_queue.h"
#include "websocket/timing.h"

namespace halvane::websocket {

// The browser channel: relays every message to every registered page. The
// hub takes the requests handed over to it one at a time, in order, and only
// while it takes them is the set of pages changed; a hand-over ends when the
// hub has taken the request (never when pages have received anything). The
// hub never waits on a page: a page whose send queue is full is dropped.
//
// The hub's work is done by its own task thread, which serves the senders
// that wait (Broadcast), or, when the hub is idle, right away on the thread
// of a connection that hands something over. The thread starts with the hub
// and is ended and joined by Stop or the destructor.
class Hub {
 public:
  // `timing` holds the timers of the pages the hub serves.
  explicit Hub(const config::Services& services, Timing timing = Timing{});
  ~Hub();
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  // Ends the task thread and joins it. Hand-overs after it are taken on the
  // sender's thread. A second call does nothing.
  void Stop();

  // The timers of the pages the hub serves, and where they write their lines.
  const Timing& PageTiming() const { return timing_; }
  log::Log& PageLog() const { return log_; }

  // Relays `text` unchanged to every registered page. Writes "Reached <n> by
  // broadcast" and returns true when at least one page was registered;
  // otherwise writes "Nobody reached by broadcast", queues nothing and
  // returns false. Waits until the hub task has taken the text.
  bool Broadcast(const std::string& text);

  // Hand-overs of the connections. Each returns without waiting for another
  // thread; `taken` runs when the hub has taken the request, before it acts
  // on it (on this thread when the hub was idle).
  void RegisterClient(std::shared_ptr<SendQueue> send, std::function<void()> taken);
  void UnregisterClient(std::shared_ptr<SendQueue> send, std::function<void()> taken);
  // Relayed messages are held by the hub (see RelayBatch) until the next
  // flush and then reach every page together: a connection flushes once it
  // has relayed what it had already received.
  void Relay(Message message, std::function<void()> taken);
  void Flush();

  // The number of registered pages; safe from any task.
  int Registered() const { return registered_.load(); }

 private:
  enum class Kind { kRegister, kUnregister, kBroadcast, kRelay, kFlush };
  struct Item {
    Kind kind;
    std::shared_ptr<SendQueue> send;
    Message message;
    std::function<void()> taken;
  };

  // The task: takes what waiting senders hand over, until Stop.
  void Run();
  // Queues `item`; with `wait`, returns once the hub has taken it.
  void HandOver(Item item, bool wait);
  // Takes and acts on every pending item. REQUIRES: lock holds mutex_, and
  // nobody else drains.
  void Drain(std::unique_lock<std::mutex>& lock);
  void Act(Item& item);
  void ReleaseHeld();
  // Offers `text`, which holds `messages` joined, to every page and drops the
  // pages that have no room for all of them.
  void OfferToAll(const Message& text, const std::vector<Message>& messages);
  static bool OfferUntilFull(SendQueue& send, const std::vector<Message>& messages);

  log::Log& log_;
  const Timing timing_;

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable taken_cv_;
  std::deque<Item> pending_;  // GUARDED_BY(mutex_): one per waiting sender
  uint64_t queued_ = 0;       // GUARDED_BY(mutex_)
  uint64_t taken_ = 0;        // GUARDED_BY(mutex_)
  int blocked_senders_ = 0;   // GUARDED_BY(mutex_)
  bool draining_ = false;     // GUARDED_BY(mutex_): some thread does the hub's work
  bool stopping_ = false;     // GUARDED_BY(mutex_)

  std::unordered_set<std::shared_ptr<SendQueue>> clients_;  // only while draining
  std::atomic<int> registered_{0};                          // written while draining only
  RelayBatch held_;                                         // only while draining: relays not yet offered

  std::thread task_;  // last: starts once everything above exists
};

}  // namespace halvane::websocket
