#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

#include "base/mutex.h"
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
// The hub is state served on a strand of the network context: the strand
// takes the requests, so nothing else guards the set of pages. A connection
// hands over from a thread of that context, where an idle hub acts at once,
// before the hand-over returns.
class Hub {
 public:
  using Executor = boost::asio::io_context::executor_type;

  // `network` runs the hub's strand; `timing` holds the timers of the pages
  // the hub serves.
  Hub(const config::Services& services, Executor network, Timing timing = Timing{});
  ~Hub();
  Hub(const Hub&) = delete;
  Hub& operator=(const Hub&) = delete;

  // Hands the hub's work from the strand to the senders: hand-overs after it
  // are taken on the sender's thread, one at a time, and broadcasts that wait
  // return. For the end of the program, when the network context no longer
  // runs. Never called on the strand; a second call does nothing.
  void Stop();

  // The timers of the pages the hub serves, and where they write their lines.
  const Timing& PageTiming() const { return timing_; }
  log::Log& PageLog() const { return log_; }

  // Relays `text` unchanged to every registered page. Writes "Reached <n> by
  // broadcast" and returns true when at least one page was registered;
  // otherwise writes "Nobody reached by broadcast", queues nothing and
  // returns false. Waits until the hub has taken the text, except on a thread
  // of the network context, where waiting could hold the thread the strand
  // needs: there the text is handed over without a wait.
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

  // Hands `item` to the strand, or after Stop takes it on this thread.
  void HandOver(Item item);
  void OnStrand(Item& item);
  void TakeStopped(Item& item);
  // Takes and acts on `item`. REQUIRES: on the strand, or after Stop with
  // stopped_mutex_ held.
  void Take(Item& item);
  void ReleaseHeld();
  // Offers `text`, which holds `messages` joined, to every page and drops the
  // pages that have no room for all of them.
  void OfferToAll(const Message& text, const std::vector<Message>& messages);
  static bool OfferUntilFull(SendQueue& send, const std::vector<Message>& messages);

  log::Log& log_;
  const Timing timing_;
  boost::asio::strand<Executor> strand_;

  // Taken by the strand; after Stop, by the sender that holds stopped_mutex_.
  std::unordered_set<std::shared_ptr<SendQueue>> clients_;
  RelayBatch held_;  // relays not yet offered
  std::atomic<int> registered_{0};

  // Stop waits for the strand's pass under way, if any; later passes and
  // senders take their items one at a time under stopped_mutex_.
  std::atomic<bool> stopped_{false};
  std::atomic<int> on_strand_{0};  // strand passes that began before they could see stopped_
  base::Mutex stopped_mutex_;

  // A waiting Broadcast learns here that the hub has taken its text.
  base::Mutex taken_mutex_;
  base::CondVar taken_cv_;
};

}  // namespace halvane::websocket
