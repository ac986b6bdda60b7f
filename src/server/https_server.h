#pragma once

#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "base/blocking_pool.h"
#include "base/status.h"
#include "log/log.h"
#include "server/activity.h"
#include "server/connection_limit.h"
#include "server/http_server.h"
#include "server/https_connection.h"
#include "server/tls_context.h"

namespace halvane::server {

// HTTPS connections and WebSocket pages held at once. A workstation's
// browsers hold a handful of connections and a page per open tab; this is
// many times that, and bounds what local processes can make the program hold
// (each connection keeps its TLS buffers, some 70 KiB).
inline constexpr size_t kMaxConnections = 256;

// How many connections the listener holds and how long each may wait.
struct HttpsOptions {
  size_t max_connections = kMaxConnections;
  Deadlines deadlines;
};

// The HTTPS listener: accepts on one address, serves each connection on its
// own strand of the given io_context, and runs blocking handlers on the
// given pool. Each new connection shakes hands with the context that `tls`
// holds at its accept, so a key pair can be replaced while it runs. Troubles of single connections (failed
// handshakes, failed accepts, failed handlers) go to the log without a level tag. At most `max_connections`
// connections and pages are held; the longest-idle one makes room for a new one. Pages keep their place when they
// leave with their stream.
class HttpsServer {
 public:
  using Options = HttpsOptions;

  // `io` must run until Stop has returned.
  HttpsServer(boost::asio::io_context& io, base::BlockingPool& pool, log::Log& log,
              std::shared_ptr<const HttpServer> handler, std::shared_ptr<const TlsContextSlot> tls,
              Options options = {});
  // Stops.
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Opens the listening socket and starts accepting; an error when the
  // address is invalid or the port cannot be opened (taken, access denied).
  // Port 0 picks a free one. Called at most once.
  base::Status Listen(const std::string& address, int port);

  // The port in use after a successful Listen.
  int Port() const;

  // HTTPS connections and WebSocket pages held now; safe from any thread.
  size_t Connections() const { return limit_->Count(); }

  // Closes the listener and every connection not handed to the upgrade
  // handler, and returns once none of their handlers runs any more.
  void Stop();

 private:
  void Accept();
  void OnAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
  void CheckBurst();
  void Close();

  boost::asio::io_context& io_;
  std::shared_ptr<const HttpServer> handler_;
  std::shared_ptr<const TlsContextSlot> tls_;
  // Outlive the connections, which Stop waits for; the limit also the pages.
  std::shared_ptr<ConnectionLimit> limit_;
  Activity activity_;
  const ConnectionShared shared_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::ip::tcp::endpoint peer_;  // of the accept under way
  boost::asio::steady_timer retry_;
  boost::asio::steady_timer burst_check_;
  bool closed_ = false;  // on strand_
  Activity::Entry listening_;
};

}  // namespace halvane::server
