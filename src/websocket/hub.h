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

#include "websocket/send_queue.h"

namespace websocket {

// The browser channel: relays every message to every registered page. The
// set of pages belongs to the hub task alone; everybody else hands requests
// over to it, and a hand-over ends when the hub task has taken the request
// (never when pages have received anything). The hub task never waits on a
// page: a page whose send queue is full is dropped.
class Hub {
 public:
  Hub() = default;
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  // The hub task. Never returns.
  void Run();

  // Relays `text` unchanged to every registered page. Writes "Reached <n> by
  // broadcast" and returns true when at least one page was registered;
  // otherwise writes "Nobody reached by broadcast", queues nothing and
  // returns false. Waits until the hub task has taken the text.
  bool Broadcast(const std::string& text);

  // Hand-overs of the connections. Each returns at once; `taken` runs on the
  // hub task when it has taken the request, before it acts on it.
  void registerClient(std::shared_ptr<SendQueue> send, std::function<void()> taken);
  void unregisterClient(std::shared_ptr<SendQueue> send, std::function<void()> taken);
  void relay(Message message, std::function<void()> taken);

  // The number of registered pages; safe from any task.
  int registered() const { return registered_.load(); }

 private:
  enum class Kind { kRegister, kUnregister, kBroadcast };
  struct Item {
    Kind kind;
    std::shared_ptr<SendQueue> send;
    Message message;
    std::function<void()> taken;
  };

  // Queues `item`; with `wait`, returns once the hub task has taken it.
  void handOver(Item item, bool wait);
  void act(Item& item);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable taken_cv_;
  std::deque<Item> pending_;  // GUARDED_BY(mutex_): one per waiting sender
  uint64_t queued_ = 0;       // GUARDED_BY(mutex_)
  uint64_t taken_ = 0;        // GUARDED_BY(mutex_)
  int blocked_senders_ = 0;   // GUARDED_BY(mutex_)

  std::unordered_set<std::shared_ptr<SendQueue>> clients_;  // hub task only
  std::atomic<int> registered_{0};                          // written by the hub task only
};

// Makes a hub with no pages. Its task is started by the caller with Run.
std::unique_ptr<Hub> NewHub();

}  // namespace websocket
