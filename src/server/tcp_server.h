#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "targets/error.h"
#include "base/status.h"

namespace halvane::server {

// Makes a fresh transfer target for one delivery.
using TargetMaker = std::function<std::unique_ptr<targets::Interface>()>;

// Where deliveries go: data that mentions "irisplus" (any letter case) to
// `irisPlus`, everything else to `ostra`.
struct Targets {
  TargetMaker irisPlus;
  TargetMaker ostra;
};

// Bounds of one delivery; a value of zero or less sets no bound.
struct Limits {
  int64_t max_bytes = 0;
  std::chrono::seconds idle{0};  // longest wait for the next bytes
};

// The limits of the settings tcp_max_delivery_bytes and tcp_idle_timeout_seconds.
Limits SettingsLimits();

struct Delivery;

// The TCP intake: local programs connect, write booking data and end their
// sending side. Each delivery is logged and handed to a target; the peer
// never gets an answer. A delivery beyond a limit is dropped with a warning.
// Connections are read on the one accepting thread; each complete delivery
// is handed over on a thread of its own, so a slow peer or a slow target
// holds only its own connection.
class TcpServer {
 public:
  TcpServer(std::string token, Targets targets, Limits limits = SettingsLimits());
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Opens the listener on `address` and accepts for ever. The address is
  // "host:port"; an empty host means the listen-address setting. When the
  // listener cannot be opened: an error report, "Error listening: " and the
  // error on standard output, and the process ends with exit code 1.
  void Listen(const std::string& address);

  // Opens the listener on `address` (as Listen); an error when it cannot.
  base::Status Open(const std::string& address);
  // The port the listener is bound to.
  int Port() const;
  // Accepts connections on the calling thread until Stop.
  void Run();
  // Makes Run return; connections still being read are dropped. Deliveries
  // already handed over must end before the server is destroyed.
  void Stop();

 private:
  void doAccept();
  void Handle(boost::asio::ip::tcp::socket connection);

  // Outlives the server in the hand-over threads that still run.
  const std::shared_ptr<const Delivery> delivery_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
};

}  // namespace halvane::server
