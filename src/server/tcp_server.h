#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

#include "base/blocking_pool.h"
#include "base/status.h"
#include "log/log.h"
#include "server/activity.h"
#include "server/connection_limit.h"
#include "server/tcp_connection.h"
#include "server/tcp_hand_overs.h"

namespace halvane::server {

// How much of the intake runs at once.
struct IntakeCapacity {
  // Connections held at once, read or waiting for their hand-over. At the
  // cap the one idle longest while being read makes room; only while all
  // wait for their hand-over does the kernel's backlog hold new ones. Local
  // programs deliver one at a time: 256 takes a burst in whole, and idle
  // connections cost little (a small first read).
  size_t connections = 256;
  // Hand-overs on the pool at once. Each opens an outgoing connection, and
  // hundreds at once are refused by the peer or the system (on Windows).
  size_t hand_overs = 4;
};

// The TCP intake: local programs connect, write booking data and end their
// sending side. Each complete delivery goes to the delivery handler; the
// peer never gets an answer. A delivery beyond a limit is dropped with a
// warning. Connections are read on the given io_context; deliveries are
// handed over on the blocking pool, a few at once, the others waiting in
// order with their connections open, so a slow peer holds only its own
// connection and a burst neither floods the pool nor loses a delivery.
// After a burst the freed memory goes back to the system.
class TcpServer {
 public:
  // `io` must run until Stop has returned.
  TcpServer(boost::asio::io_context& io, base::BlockingPool& pool, log::Log& log, DeliveryHandler deliver,
            Limits limits, IntakeCapacity capacity = {});
  // Stops.
  ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Opens the listener on `address`, "host:port", and starts accepting; an
  // empty host means `default_host`. An error when it cannot be opened.
  // Called at most once.
  base::Status Open(const std::string& address, const std::string& default_host = "");
  // The port the listener is bound to.
  int Port() const;
  // Connections held now, read or waiting for their hand-over; safe from any thread.
  size_t Connections() const { return places_.Count(); }
  // Closes the listener and the connections still being read, drops the
  // deliveries still waiting for their turn, and returns once no delivery
  // handed over runs any more.
  void Stop();

 private:
  void Accept();
  void OnAccept(boost::system::error_code error, boost::asio::ip::tcp::socket connection);
  void Close();

  boost::asio::io_context& io_;
  // Outlive the connections, which Stop waits for.
  ConnectionLimit places_;
  TcpHandOvers hand_overs_;
  Activity activity_;
  const IntakeShared shared_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  boost::asio::ip::tcp::acceptor acceptor_;
  bool closed_ = false;     // on strand_
  bool accepting_ = false;  // on strand_: an accept is under way
  // On strand_: accepted while every place was busy handing over; it waits
  // for one to end, and the listener with it.
  std::shared_ptr<TcpConnection> waiting_;
  Activity::Entry listening_;
};

}  // namespace halvane::server
