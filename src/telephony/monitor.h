#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/status.h"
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

// The FRITZ!Box call monitor at "host:port", kept connected: every chunk read
// is handed to `forward` on a forwarding task; when the connection ends, a
// warning is logged and the monitor reconnects with a back-off until it is
// stopped. Its reading loop runs on a thread of its own.
class phoneMonitor {
 public:
  phoneMonitor(std::string address, std::function<void(const std::string&)> forward, MonitorOptions options = {});
  // Stops the monitor, then waits for the webhook exchanges under way (each
  // ends within its time-out); chunks still waiting for one are dropped.
  ~phoneMonitor();
  phoneMonitor(const phoneMonitor&) = delete;
  phoneMonitor& operator=(const phoneMonitor&) = delete;

  // Connects for the first time and waits for the outcome; from then on the
  // monitor runs by itself. Fails with "error establishing connection to
  // FRITZ!Box: ..." and is then stopped. Called once.
  base::Status Start();

  // Ends the loop at once, a wait for the next attempt or a pending connect
  // included, and joins its thread. Called by the owner; a second call does
  // nothing.
  void Stop();

 private:
  struct Loop;
  std::unique_ptr<Loop> loop_;
  std::thread thread_;
};

// Makes and starts the monitor whose chunks go to the call webhook of the
// token. Fails with "error establishing connection to FRITZ!Box: ..."; on
// success *monitor holds the running monitor.
base::Status Monitor(const std::string& token, const std::string& host, const std::string& port,
                       std::unique_ptr<phoneMonitor>* monitor, MonitorOptions options = {});

}  // namespace halvane::telephony
