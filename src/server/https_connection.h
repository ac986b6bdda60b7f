#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "base/blocking_pool.h"
#include "log/log.h"
#include "server/activity.h"
#include "server/connection_limit.h"
#include "server/http_server.h"
#include "server/request_parser.h"
#include "server/response_bytes.h"
#include "server/upgrade.h"

namespace halvane::server {

// How long a connection may keep the server waiting.
struct Deadlines {
  // From accept to the end of the TLS handshake.
  std::chrono::milliseconds handshake{std::chrono::seconds(30)};
  // From the first byte of a request to the end of its header.
  std::chrono::milliseconds header{std::chrono::seconds(30)};
  // Waiting for a request (after the handshake or an answer); also the time
  // a request's body may take.
  std::chrono::milliseconds idle{std::chrono::seconds(60)};
};

// What the connections of one server share; the server outlives them.
struct ConnectionShared {
  boost::asio::ssl::context& tls;
  const HttpServer& handler;
  base::BlockingPool& pool;
  ConnectionLimit& limit;
  const Deadlines deadlines;
  log::Log& log;
  Activity& activity;
};

// One accepted HTTPS connection: TLS handshake, then requests one after the
// other. It lives by shared_from_this and runs on its own strand. Handlers
// that may block run on the pool; the router's inline answers do not leave
// the strand. A peer that overruns a deadline is dropped without an answer.
class HttpsConnection : public std::enable_shared_from_this<HttpsConnection> {
 public:
  HttpsConnection(ConnectionSocket&& socket, const boost::asio::ip::tcp::endpoint& peer,
                  const ConnectionShared& shared);

  // Takes a place in the limit, evicting the longest-idle connection when
  // the limit is reached, and starts serving. When every place is busy, or
  // the server stops, the connection is closed at once.
  void Run();

 private:
  void Handshake();
  void OnHandshake(boost::beast::error_code ec);
  void LogHandshakeError(boost::beast::error_code ec);
  void Read();
  void OnFirstBytes(boost::beast::error_code ec, size_t bytes);
  void ReadHeader();
  void OnReadHeader(boost::beast::error_code ec);
  void ReadBody();
  void OnRead(boost::beast::error_code ec);
  void AnswerReadError(boost::beast::error_code ec);
  void HandOver();
  void Serve();
  void Write();
  void OnWrite(boost::beast::error_code ec);
  void WriteBadRequest();
  void Close();
  void Evict();
  void Shut();
  void SetDeadline(std::chrono::steady_clock::duration after);
  void ClearDeadline();
  void ArmDeadline();
  void OnDeadline(boost::beast::error_code ec);
  ConnectionSocket& Tcp();

  using Timer =
      boost::asio::basic_waitable_timer<std::chrono::steady_clock,
                                        boost::asio::wait_traits<std::chrono::steady_clock>, ConnectionExecutor>;

  // Declared first, so it leaves last: the server may go once it has left.
  Activity::Entry entry_;
  ConnectionExecutor executor_;
  TlsStream stream_;
  // Every deadline shares one timer, which is only armed again when it fires
  // before the current deadline or must fire sooner: a request moves the
  // deadline without a timer operation.
  Timer timer_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  bool timer_armed_ = false;
  bool timed_out_ = false;  // a deadline passed and closed the socket
  const ConnectionShared& shared_;
  ConnectionLimit::Place place_;
  bool busy_ = false;                    // a handler runs or the stream went to the upgrade handler
  bool upgraded_ = false;                // the stream went to the upgrade handler
  bool shut_ = false;                    // the server stops
  boost::asio::ip::tcp::endpoint peer_;  // named only in the log
  boost::beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  http::Request request_;
  // Kept from answer to answer: the same headers find their room made.
  http::Response response_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  ResponseWriter writer_;
  std::string answer_;  // the answer being written
};

}  // namespace halvane::server
