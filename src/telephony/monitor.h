#pragma once

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/blocking_pool.h"
#include "base/shared_record.h"
#include "base/status.h"
#include "log/log.h"
#include "platform/tcp_keepalive.h"
#include "telephony/chunk_forwarder.h"

namespace halvane::telephony {

// Timers of the call monitor; tests shorten them.
struct MonitorOptions {
  // Name resolution and connect together, per attempt.
  std::chrono::milliseconds connect_timeout{10000};
  // Waits between reconnect attempts, doubling from the first to the longest;
  // a connection that stood as long as the longest wait starts them over.
  std::chrono::milliseconds first_retry{1000};
  std::chrono::milliseconds longest_retry{60000};
  // Probes that end a connection whose FRITZ!Box vanished without closing it:
  // with the defaults, after about two minutes.
  platform::TcpKeepAlive keep_alive;
  ForwardingOptions forwarding;
};

// What the call monitor is doing, for the status page.
struct MonitorStatus {
  enum class State { kNotStarted, kConnected, kReconnecting };
  State state = State::kNotStarted;
  std::optional<std::chrono::system_clock::time_point> since;  // when the state began; none while not started
  std::string last_error;  // of the last failed connection; empty once connected
};
using MonitorState = base::SharedRecord<MonitorStatus>;

// The FRITZ!Box call monitor at "host:port", kept connected: every chunk read
// is handed to `forward` on a forwarding task of the blocking pool; when the connection ends, a
// warning is logged and the monitor reconnects with a back-off until it is
// stopped. Its reading loop runs on a strand of the network context.
class PhoneMonitor {
 public:
  // `state`, when given, follows the connection from the first connect on.
  PhoneMonitor(boost::asio::io_context& network, base::BlockingPool& blocking, log::Log& log, std::string address,
               std::function<void(const std::string&)> forward, MonitorOptions options = {},
               std::shared_ptr<MonitorState> state = nullptr);
  // Stops the monitor, then waits for the webhook exchanges under way (each
  // ends within its time-out); chunks still waiting for one are dropped.
  ~PhoneMonitor();
  PhoneMonitor(const PhoneMonitor&) = delete;
  PhoneMonitor& operator=(const PhoneMonitor&) = delete;

  // Connects for the first time and waits for the outcome; from then on the
  // monitor runs by itself. Fails with "error establishing connection to
  // FRITZ!Box: ..." and is then stopped. Called once, never on a thread of
  // the network context.
  base::Status Start();

  // Ends the loop at once, a wait for the next attempt or a pending connect
  // included: once it returns no handler of the monitor does anything any
  // more. Called by the owner; a second call does nothing.
  void Stop();

 private:
  struct Loop;
  // Shared with the handlers under way, which may outlive the monitor in the
  // network context; they find the loop stopped and do nothing.
  std::shared_ptr<Loop> loop_;
  // Destroyed, waiting for its exchanges under way, after the destructor's
  // Stop: no handler posts to it any more.
  ChunkForwarder forwarder_;
};

}  // namespace halvane::telephony
