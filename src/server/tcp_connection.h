#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "log/log.h"
#include "server/activity.h"
#include "server/connection_limit.h"
#include "server/tcp_hand_overs.h"

namespace halvane::server {

// Takes one complete delivery; runs on the blocking pool and may block.
using DeliveryHandler = std::function<void(const std::string& text)>;

// Bounds of one delivery; a value of zero or less sets no bound.
struct Limits {
  int64_t max_bytes = 0;
  std::chrono::seconds idle{0};  // longest wait for the next bytes
};

// What the connections of one intake share; the intake outlives them.
struct IntakeShared {
  log::Log& log;
  const DeliveryHandler deliver;
  const Limits limits;
  Activity& activity;
  // Every connection holds a place from its start to its end.
  ConnectionLimit& places;
  TcpHandOvers& hand_overs;
  // Called once a connection's place is free again.
  const std::function<void()> ended;
};

// One intake connection: read to the peer's end of stream within the
// limits, then the text waits for its turn to go to the delivery handler on
// the pool, and the connection closes once the handler has returned. A read
// error is reported and logged, a delivery beyond a limit is logged, a
// delivery the pool refuses is reported and logged; each time the data is
// dropped. Lives by shared_from_this on the socket's executor.
class TcpConnection : public std::enable_shared_from_this<TcpConnection> {
 public:
  TcpConnection(boost::asio::ip::tcp::socket socket, const IntakeShared& shared);
  // Frees the place, then tells the intake.
  ~TcpConnection();

  // Takes a place and starts reading, unless the intake stops. When every
  // place is taken, the connection idle for longest is closed to make room
  // (its delivery dropped with a warning); false, and nothing done, when no
  // place can be had because every connection is handing its delivery over.
  bool Start();

 private:
  void Read();
  void OnRead(boost::system::error_code error, size_t had, size_t n);
  void ArmIdleTimer();
  void Evict();
  void FinishReading();
  void HandOff();
  void Close();

  // Declared first, so it leaves last: the intake may go once it has left.
  Activity::Entry entry_;
  const IntakeShared& shared_;
  // Freed in the destructor before `ended` is called.
  std::optional<ConnectionLimit::Place> place_;
  boost::asio::ip::tcp::socket socket_;
  boost::asio::steady_timer idle_;
  // What has arrived; while a read is under way, followed by the room it fills.
  std::string data_;
  std::string peer_;
  bool timed_out_ = false;
  bool done_ = false;
};

}  // namespace halvane::server
