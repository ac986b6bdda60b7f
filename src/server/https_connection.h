#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "base/blocking_pool.h"
#include "log/log.h"
#include "server/activity.h"
#include "server/connection_limit.h"
#include "server/http_server.h"
#include "server/request_parser.h"
#include "server/response_bytes.h"
#include "server/tls_context.h"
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
  const TlsContextSlot& tls;
  const HttpServer& handler;
  base::BlockingPool& pool;
  // Shared with the pages that leave with their stream, which may outlive the server.
  std::shared_ptr<ConnectionLimit> limit;
  const Deadlines deadlines;
  log::Log& log;
  Activity& activity;
};

// One accepted HTTPS connection: TLS handshake, then requests one after the
// other. It lives by shared_from_this and runs on its own strand. A request
// is admitted or refused once its header is read, before its body; handlers
// that may block run on the pool with the form parsed there, the router's
// inline answers do not leave the strand. A peer that overruns a deadline is
// dropped without an answer.
class HttpsConnection : public std::enable_shared_from_this<HttpsConnection> {
 public:
  HttpsConnection(boost::asio::ip::tcp::socket&& socket, const boost::asio::ip::tcp::endpoint& peer,
                  const ConnectionShared& shared);

  // Takes a place in the limit, evicting the longest-idle connection when
  // the limit is reached, and starts serving. When every place is busy, or
  // the server stops, the connection is closed at once.
  void Run();

 private:
  void Handshake();
  void OnHandshake(boost::beast::error_code ec);
  void Read();
  void OnFirstBytes(boost::beast::error_code ec, size_t bytes);
  void ReadHeader();
  void OnReadHeader(boost::beast::error_code ec);
  void ReadBody();
  void OnRead(boost::beast::error_code ec);
  void AnswerReadError(boost::beast::error_code ec);
  void HandOver();
  void Upgrade(UpgradeRequest message);
  void Serve();
  void ServeOnPool();
  void Write();
  void OnWrite(boost::beast::error_code ec);
  void Refuse(int status);
  void Close();
  void Drain();
  void DrainMore(size_t drained);
  void Evict();
  void Shut();
  boost::beast::tcp_stream& Tcp();

  // Declared first, so it leaves last: the server may go once it has left.
  Activity::Entry entry_;
  const ConnectionShared& shared_;
  // The context this connection shook hands with, declared before the stream made from it. A page
  // that takes the stream over keeps the context's OpenSSL half alive through its own reference.
  const std::shared_ptr<boost::asio::ssl::context> tls_;
  // The connection's strand, kept apart from the stream, which a page may take.
  const boost::asio::any_io_executor executor_;
  TlsStream stream_;
  // On the heap: a page that takes the stream over keeps it.
  std::unique_ptr<ConnectionLimit::Place> place_;
  bool busy_ = false;                    // a handler runs or the stream went to the upgrade handler
  bool upgraded_ = false;                // the stream went to the upgrade handler
  bool shut_ = false;                    // the server stops
  bool drain_ = false;                   // a refused body is left unread: close after the answer
  boost::asio::ip::tcp::endpoint peer_;  // named only in the log
  boost::beast::flat_buffer buffer_;
  std::optional<RequestParser> parser_;
  Admission admission_;
  http::Request request_;
  // Kept from answer to answer: the same headers find their room made.
  http::Response response_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  ResponseWriter writer_;
  std::string answer_;  // the answer being written
};

}  // namespace halvane::server
