#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvane::support {

// A TCP server on 127.0.0.1 that reads each connection to the peer's end of
// stream, writes nothing back, and records what arrived, one entry per
// connection.
class TcpSink {
 public:
  TcpSink();
  ~TcpSink();
  TcpSink(const TcpSink&) = delete;
  TcpSink& operator=(const TcpSink&) = delete;

  int Port() const { return port_; }
  // Waits up to `seconds` until `count` connections have ended.
  bool WaitForDeliveries(size_t count, double seconds);
  std::vector<std::string> Deliveries();

 private:
  void Serve();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> deliveries_;  // GUARDED_BY(mutex_)
};

// A port on 127.0.0.1 held bound but not listening for the object's life, so
// every connection to it is refused.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int Port() const { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

}  // namespace halvane::support
