#pragma once

#include <array>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "base/mutex.h"

namespace halvane::support {

// A TCP server on 127.0.0.1 that reads each connection to the peer's end of
// stream, writes nothing back, and records what arrived, one entry per
// connection. Connections are taken one after another.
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
  // Run on the serving thread only.
  void DoAccept();
  void DoRead();
  void OnRead(const boost::system::error_code& ec, size_t size);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor listener_{io_};
  boost::asio::ip::tcp::socket connection_{io_};
  std::array<char, 8192> buffer_{};
  std::string data_;  // of the connection being read
  int port_ = 0;
  base::Mutex mutex_;
  base::CondVar arrived_;
  std::vector<std::string> deliveries_ GUARDED_BY(mutex_);
  std::thread thread_;
};

// A port on 127.0.0.1 held bound but not listening for the object's life, so
// every connection to it is refused.
class RefusingPort {
 public:
  RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;

  int Port() const { return port_; }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor socket_{io_};
  int port_ = 0;
};

}  // namespace halvane::support
