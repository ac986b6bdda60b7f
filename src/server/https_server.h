#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include "base/status.h"
#include "base/blocking_pool.h"
#include "server/connection_limit.h"
#include "server/http_server.h"
#include "server/https_connection.h"

namespace halvane::server {

// How many connections the listener holds and how long each may wait.
struct HttpsOptions {
  size_t max_connections = 768;
  Deadlines deadlines;
};

// The HTTPS listener: accepts on one address, serves each connection on its
// own strand over a few I/O threads, and runs blocking handlers on a pool
// that grows with them. Troubles of single connections (failed handshakes,
// failed accepts, failed handlers) go to the log without a level tag.
// At most `max_connections` are held; the longest-idle one makes room for a
// new one. Upgraded WebSocket pages do not count: they leave with their stream.
class HttpsServer {
 public:
  using Options = HttpsOptions;

  HttpsServer(std::shared_ptr<const HttpServer> handler, std::unique_ptr<boost::asio::ssl::context> tls,
              Options options = {});
  // Stops accepting and serving and waits for the running handlers.
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // Opens the listening socket; an error when the address is invalid or the
  // port cannot be opened (taken, access denied). Port 0 picks a free one.
  base::Status Listen(const std::string& address, int port);

  // Starts accepting on `io_threads` threads and returns at once.
  void Serve(unsigned io_threads);

  // The port in use after a successful Listen.
  int Port() const;

 private:
  void doAccept();
  void onAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
  void doCheckBurst();

  std::shared_ptr<const HttpServer> handler_;
  std::unique_ptr<boost::asio::ssl::context> tls_;
  const Deadlines deadlines_;
  // Outlives io_ and pool_, whose connections hold places in it.
  ConnectionLimit limit_;
  boost::asio::io_context io_;
  // Destroyed before io_: a running handler may still post to io_.
  base::BlockingPool pool_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  boost::asio::steady_timer burst_check_;
  std::vector<std::thread> threads_;
};

}  // namespace halvane::server
