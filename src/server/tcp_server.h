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
#include "server/tcp_connection.h"

namespace halvane::server {

// The TCP intake: local programs connect, write booking data and end their
// sending side. Each complete delivery goes to the delivery handler; the
// peer never gets an answer. A delivery beyond a limit is dropped with a
// warning. Connections are read on the given io_context; each delivery is
// handed over on the blocking pool, so a slow peer or a slow handler holds
// only its own connection.
class TcpServer {
 public:
  // `io` must run until Stop has returned.
  TcpServer(boost::asio::io_context& io, base::BlockingPool& pool, log::Log& log, DeliveryHandler deliver,
            Limits limits);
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
  // Closes the listener and the connections still being read, and returns
  // once no delivery handed over runs any more.
  void Stop();

 private:
  void Accept();
  void Close();

  boost::asio::io_context& io_;
  Activity activity_;
  const IntakeShared shared_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  boost::asio::ip::tcp::acceptor acceptor_;
  bool closed_ = false;  // on strand_
  Activity::Entry listening_;
};

}  // namespace halvane::server
