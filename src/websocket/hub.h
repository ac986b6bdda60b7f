#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "websocket/send_queue.h"

namespace halvane::websocket {

// The browser channel: relays every message to every registered page. The
// hub takes the requests handed over to it one at a time, in order, and only
// while it takes them is the set of pages changed; a hand-over ends when the
// hub has taken the request (never when pages have received anything). The
// hub never waits on a page: a page whose send queue is full is dropped.
//
// The hub's work is done by its task (Run), which serves the senders that
// wait (Broadcast), or, when the hub is idle, right away on the thread of a
// connection that hands something over.
class Hub {
 public:
  Hub() = default;
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  // The hub task: takes what waiting senders hand over. Never returns.
  void Run();

  // Relays `text` unchanged to every registered page. Writes "Reached <n> by
  // broadcast" and returns true when at least one page was registered;
  // otherwise writes "Nobody reached by broadcast", queues nothing and
  // returns false. Waits until the hub task has taken the text.
  bool Broadcast(const std::string& text);

  // Hand-overs of the connections. Each returns without waiting for another
  // thread; `taken` runs when the hub has taken the request, before it acts
  // on it (on this thread when the hub was idle).
  void registerClient(std::shared_ptr<SendQueue> send, std::function<void()> taken);
  void unregisterClient(std::shared_ptr<SendQueue> send, std::function<void()> taken);
  // Relayed messages are held by the hub until the next flush, or until
  // kMostHeldRelays are held, and then reach every page together: a
  // connection flushes once it has relayed what it had already received.
  void relay(Message message, std::function<void()> taken);
  void flush();

  // The number of registered pages; safe from any task.
  int registered() const { return registered_.load(); }

 private:
  enum class Kind { kRegister, kUnregister, kBroadcast, kRelay, kFlush };
  struct Item {
    Kind kind;
    std::shared_ptr<SendQueue> send;
    Message message;
    std::function<void()> taken;
  };

  // Queues `item`; with `wait`, returns once the hub has taken it.
  void handOver(Item item, bool wait);
  // Takes and acts on every pending item. REQUIRES: lock holds mutex_, and
  // nobody else drains.
  void drain(std::unique_lock<std::mutex>& lock);
  void act(Item& item);
  void releaseHeld();
  // Offers `text`, which holds `messages` joined, to every page and drops the
  // pages that have no room for all of them.
  void offerToAll(const Message& text, const std::vector<Message>& messages);
  bool offerUntilFull(SendQueue& send, const std::vector<Message>& messages);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable taken_cv_;
  std::deque<Item> pending_;  // GUARDED_BY(mutex_): one per waiting sender
  uint64_t queued_ = 0;       // GUARDED_BY(mutex_)
  uint64_t taken_ = 0;        // GUARDED_BY(mutex_)
  int blocked_senders_ = 0;   // GUARDED_BY(mutex_)
  bool draining_ = false;     // GUARDED_BY(mutex_): some thread does the hub's work

  std::unordered_set<std::shared_ptr<SendQueue>> clients_;  // only while draining
  std::atomic<int> registered_{0};                          // written while draining only
  std::vector<Message> held_;                               // only while draining: relays not yet offered
};

// Makes a hub with no pages. Its task is started by the caller with Run.
std::unique_ptr<Hub> NewHub();

}  // namespace halvane::websocket
