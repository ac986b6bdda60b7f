/*
 * Drives one TLS connection through a chain of asynchronous steps: handshake, header, body,
 * handler, write, then the next read. Each completion handler holds a shared_ptr to the connection
 * and starts the following step, so a path that starts nothing more lets the last reference go and
 * the socket close. One step is in flight at a time, which is why the request and response members
 * can pass between strand and pool without a lock.
 */
#include "server/http-server/https_connection.h"

#include <chrono>
#include <exception>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "logger/log.h"
#include "server/http-server/origin.h"

namespace http_server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;

namespace {

constexpr std::chrono::seconds kHandshakeTimeout{30};
constexpr std::chrono::seconds kShutdownTimeout{5};
constexpr uint32_t kHeaderLimit = 16 * 1024;
constexpr uint64_t kBodyLimit = 64ull * 1024 * 1024;

// Uses the error_code overload because the peer may have gone already, and a throw here would
// escape the constructor.
std::string describePeer(const net::ip::tcp::socket& socket) {
  beast::error_code ec;
  net::ip::tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return "unknown peer";
  return peer.address().to_string() + ":" + std::to_string(peer.port());
}

}  // namespace

// The peer text is read through stream_, since socket has been moved from by then; this relies on
// stream_ being declared before peer_.
HttpsConnection::HttpsConnection(net::ip::tcp::socket&& socket, net::ssl::context& tls,
                                 std::shared_ptr<const HttpServer> handler, BlockingPool& pool)
    : stream_(beast::tcp_stream(std::move(socket)), tls),
      handler_(std::move(handler)),
      pool_(pool),
      peer_(describePeer(beast::get_lowest_layer(stream_).socket())) {}

// Needs a shared_ptr that already owns the object, otherwise shared_from_this throws. The dispatch
// puts the first step on the stream's executor, where the later ones follow.
void HttpsConnection::Run() {
  net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
    beast::get_lowest_layer(self->stream_).expires_after(kHandshakeTimeout);
    self->stream_.async_handshake(net::ssl::stream_base::server,
                                  beast::bind_front_handler(&HttpsConnection::onHandshake, self));
  });
}

void HttpsConnection::onHandshake(beast::error_code ec) {
  if (ec) {
    logger::send("https: TLS handshake error from " + peer_ + ": " + ec.message());
    return;
  }
  // Lifts the 30-second limit; left in place, it would cut off later reads and writes as well.
  beast::get_lowest_layer(stream_).expires_never();
  doRead();
}

void HttpsConnection::doRead() {
  // A parser serves a single message, so each request gets a new one with its limits set again.
  // buffer_ is kept, because it may already hold the start of a pipelined request.
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(kBodyLimit);
  http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
    self->onReadHeader(ec);
  });
}

void HttpsConnection::onReadHeader(beast::error_code ec) {
  if (ec) return answerReadError(ec);
  const auto& header = parser_->get();
  if (header.version() == 11 && beast::iequals(header[http::field::expect], "100-continue")) {
    // Clients that ask wait for this before they send the body.
    continue_ = {http::status::continue_, 11};
    http::async_write(stream_, continue_, [self = shared_from_this()](beast::error_code write_ec, size_t) {
      if (!write_ec) self->doReadBody();
    });
    return;
  }
  doReadBody();
}

void HttpsConnection::doReadBody() {
  http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
    self->onRead(ec);
  });
}

void HttpsConnection::onRead(beast::error_code ec) {
  if (ec) return answerReadError(ec);
  handOver(parser_->release());
}

// A request the parser refuses gets a plain 400; a broken connection nothing.
void HttpsConnection::answerReadError(beast::error_code ec) {
  // Tested first because end_of_stream belongs to the same error category as the parse errors
  // below. There bad_method merely supplies that category: a header over 16 KiB or a body over 64
  // MiB is answered with 400 too.
  if (ec == http::error::end_of_stream) {
    doClose();
  } else if (ec.category() == http::make_error_code(http::error::bad_method).category() &&
             ec != http::error::partial_message) {
    writeBadRequest();
  }
}

void HttpsConnection::handOver(BeastRequest&& message) {
  // Taken before the message can be moved away; serve needs both values later to frame the answer.
  version_ = message.version();
  keep_alive_ = message.keep_alive();
  request_ = FromBeast(message);
  // If one of these conditions fails, the request goes on as an ordinary one through the router
  // below.
  if (beast::websocket::is_upgrade(message) && request_.path == "/ws" && handler_->upgradeHandler() &&
      OriginAllowed(request_)) {
    // The stream leaves with this call, so no further read or write may be started here. The
    // lambda is mutable so that message can be moved out of it.
    pool_.Post([self = shared_from_this(), message = std::move(message)]() mutable {
      self->handler_->upgradeHandler()(std::move(self->stream_), std::move(message));
    });
    return;
  }
  if (handler_->AnswersInline(request_)) {
    serve();
    return doWrite();
  }
  pool_.Post([self = shared_from_this()] {
    self->serve();
    // The write goes back to the stream's executor, because the stream must not be used from a
    // pool thread.
    net::post(self->stream_.get_executor(), [self] { self->doWrite(); });
  });
}

void HttpsConnection::serve() {
  Response response;
  try {
    handler_->ServeHTTP(request_, response);
  } catch (const std::exception& e) {
    logger::send("https: handler for " + request_.path + " failed: " + e.what());
    // Drops whatever the handler had filled in before it threw; the connection closes after the
    // 500.
    response = Response();
    response.status = 500;
    keep_alive_ = false;
  }
  response_ = ToBeast(std::move(response), version_, keep_alive_);
  // A HEAD answer announces the body's length without the body.
  if (request_.method == "HEAD") response_.body().clear();
}

void HttpsConnection::doWrite() {
  http::async_write(stream_, response_, [self = shared_from_this()](beast::error_code ec, size_t) {
    self->onWrite(ec);
  });
}

void HttpsConnection::onWrite(beast::error_code ec) {
  if (ec) return;
  // Asks the response rather than keep_alive_, so the 400 from writeBadRequest, built with false,
  // closes too.
  if (!response_.keep_alive()) return doClose();
  doRead();
}

void HttpsConnection::writeBadRequest() {
  Response response;
  response.status = 400;
  response_ = ToBeast(std::move(response), 11, false);
  doWrite();
}

void HttpsConnection::doClose() {
  // Bounds the wait for a peer that never answers the TLS shutdown.
  beast::get_lowest_layer(stream_).expires_after(kShutdownTimeout);
  stream_.async_shutdown([self = shared_from_this()](beast::error_code) {});
}

}  // namespace http_server
