#include "server/https_connection.h"

#include <exception>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "log/log.h"
#include "server/origin.h"

namespace halvane::server {

namespace beast = boost::beast;
namespace beast_http = beast::http;
namespace asio = boost::asio;

namespace {

constexpr std::chrono::seconds kShutdownTimeout{5};
constexpr uint32_t kHeaderLimit = 16 * 1024;
constexpr uint64_t kBodyLimit = 64ull * 1024 * 1024;
// The first read of a ClientHello or a request; a waiting connection keeps
// no more buffer than this.
constexpr size_t kFirstRead = 512;

std::string describePeer(const asio::ip::tcp::socket& socket) {
  beast::error_code ec;
  asio::ip::tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return "unknown peer";
  return peer.address().to_string() + ":" + std::to_string(peer.port());
}

// Only "chunked" alone frames a body we can read; with any other coding the
// end of the body is unknown, and guessing it invites request smuggling.
bool transferEncodingAccepted(const beast_http::fields& header) {
  auto [first, last] = header.equal_range(beast_http::field::transfer_encoding);
  if (first == last) return true;
  if (std::next(first) != last) return false;
  beast_http::token_list codings(first->value());
  auto coding = codings.begin();
  return coding != codings.end() && beast::iequals(*coding, "chunked") && std::next(coding) == codings.end();
}

}  // namespace

HttpsConnection::HttpsConnection(asio::ip::tcp::socket&& socket, asio::ssl::context& tls,
                                 std::shared_ptr<const HttpServer> handler, base::BlockingPool& pool,
                                 ConnectionLimit& limit, const Deadlines& deadlines)
    : executor_(socket.get_executor()),
      hello_(std::move(socket)),
      tls_(tls),
      handler_(std::move(handler)),
      pool_(pool),
      limit_(limit),
      deadlines_(deadlines),
      peer_(describePeer(hello_.socket())) {}

void HttpsConnection::Run() {
  auto evict = [weak = weak_from_this()] {
    if (auto self = weak.lock()) asio::post(self->executor_, [self] { self->evict(); });
  };
  if (!limit_.Admit(place_, std::move(evict))) return;  // every place is busy: the socket closes with us
  asio::dispatch(executor_, [self = shared_from_this()] { self->doReadHello(); });
}

beast::tcp_stream& HttpsConnection::tcp() { return stream_ ? beast::get_lowest_layer(*stream_) : hello_; }

void HttpsConnection::doReadHello() {
  hello_.expires_after(deadlines_.handshake);
  hello_.async_read_some(buffer_.prepare(kFirstRead), beast::bind_front_handler(&HttpsConnection::onHello, shared_from_this()));
}

void HttpsConnection::onHello(beast::error_code ec, size_t bytes) {
  if (ec) return logHandshakeError(ec);
  buffer_.commit(bytes);
  // The handshake keeps the deadline that started at accept.
  stream_.emplace(std::move(hello_), tls_);
  stream_->async_handshake(asio::ssl::stream_base::server, buffer_.data(),
                           beast::bind_front_handler(&HttpsConnection::onHandshake, shared_from_this()));
}

void HttpsConnection::onHandshake(beast::error_code ec, size_t bytes_used) {
  if (ec) return logHandshakeError(ec);
  buffer_.consume(bytes_used);
  doRead();
}

void HttpsConnection::logHandshakeError(beast::error_code ec) {
  // An evicted connection is no trouble of the peer's.
  if (ec == asio::error::operation_aborted) return;
  log::send("https: TLS handshake error from " + peer_ + ": " + ec.message());
}

// Waits for the next request holding neither parser nor more than a small
// buffer; the header's deadline starts with its first byte.
void HttpsConnection::doRead() {
  parser_.reset();
  if (buffer_.size() > 0) return doReadHeader();  // pipelined
  if (buffer_.capacity() > kFirstRead) buffer_.shrink_to_fit();
  tcp().expires_after(deadlines_.idle);
  stream_->async_read_some(buffer_.prepare(kFirstRead),
                           beast::bind_front_handler(&HttpsConnection::onFirstBytes, shared_from_this()));
}

void HttpsConnection::onFirstBytes(beast::error_code ec, size_t bytes) {
  if (ec == asio::error::eof) return doClose();
  // Idle too long, evicted or gone: the connection just ends.
  if (ec) return;
  buffer_.commit(bytes);
  doReadHeader();
}

void HttpsConnection::doReadHeader() {
  tcp().expires_after(deadlines_.header);
  parser_.emplace();
  parser_->header_limit(kHeaderLimit);
  parser_->body_limit(kBodyLimit);
  // A header that came whole with the first bytes is parsed at once.
  beast::error_code ec;
  buffer_.consume(parser_->put(buffer_.data(), ec));
  if (ec != beast_http::error::need_more) return onReadHeader(ec);
  beast_http::async_read_header(*stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code read_ec, size_t) {
    self->onReadHeader(read_ec);
  });
}

void HttpsConnection::onReadHeader(beast::error_code ec) {
  if (ec) return answerReadError(ec);
  limit_.Idle(place_);  // the most recently active now
  const auto& header = parser_->get();
  if (!transferEncodingAccepted(header)) return writeBadRequest();
  if (parser_->is_done()) return onRead({});
  tcp().expires_after(deadlines_.idle);
  if (header.version() == 11 && beast::iequals(header[beast_http::field::expect], "100-continue")) {
    // Clients that ask wait for this before they send the body.
    continue_ = {beast_http::status::continue_, 11};
    beast_http::async_write(*stream_, continue_, [self = shared_from_this()](beast::error_code write_ec, size_t) {
      self->continue_ = {};
      if (!write_ec) self->doReadBody();
    });
    return;
  }
  doReadBody();
}

void HttpsConnection::doReadBody() {
  beast_http::async_read(*stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, size_t) {
    self->onRead(ec);
  });
}

void HttpsConnection::onRead(beast::error_code ec) {
  if (ec) return answerReadError(ec);
  handOver(parser_->release());
}

// A request the parser refuses gets a plain 400; a broken connection or an
// overrun deadline nothing.
void HttpsConnection::answerReadError(beast::error_code ec) {
  if (ec == beast_http::error::end_of_stream) {
    doClose();
  } else if (ec.category() == beast_http::make_error_code(beast_http::error::bad_method).category() &&
             ec != beast_http::error::partial_message) {
    writeBadRequest();
  }
}

void HttpsConnection::handOver(BeastRequest&& message) {
  // Answers are written without a deadline, which would cost a timer per
  // request: a peer that reads nothing holds only its evictable place. The
  // WebSocket channel sets its own deadlines.
  tcp().expires_never();
  version_ = message.version();
  keep_alive_ = message.keep_alive();
  request_ = FromBeast(message);
  if (beast::websocket::is_upgrade(message) && request_.path == "/ws" && handler_->upgradeHandler() &&
      OriginAllowed(request_)) {
    // The page leaves with the stream; its place is freed when this object ends.
    limit_.Busy(place_);
    busy_ = true;
    pool_.Post([self = shared_from_this(), message = std::move(message)]() mutable {
      self->handler_->upgradeHandler()(std::move(*self->stream_), std::move(message));
    });
    return;
  }
  if (handler_->AnswersInline(request_)) {
    serve();
    return doWrite();
  }
  limit_.Busy(place_);
  busy_ = true;
  pool_.Post([self = shared_from_this()] {
    self->serve();
    asio::post(self->executor_, [self] {
      // Only the write is left: evictable again, like a connection that waits.
      self->limit_.Idle(self->place_);
      self->busy_ = false;
      self->doWrite();
    });
  });
}

void HttpsConnection::serve() {
  http::Response response;
  try {
    handler_->ServeHTTP(request_, response);
  } catch (const std::exception& e) {
    log::send("https: handler for " + request_.path + " failed: " + e.what());
    response = http::Response();
    response.status = 500;
    keep_alive_ = false;
  }
  bool head = request_.method == "HEAD";
  request_ = http::Request();  // nothing of the request is kept while the connection waits
  response_ = ToBeast(std::move(response), version_, keep_alive_);
  // A HEAD answer announces the body's length without the body.
  if (head) response_.body().clear();
}

void HttpsConnection::doWrite() {
  beast_http::async_write(*stream_, response_, [self = shared_from_this()](beast::error_code ec, size_t) {
    self->onWrite(ec);
  });
}

void HttpsConnection::onWrite(beast::error_code ec) {
  bool keep_alive = response_.keep_alive();
  response_ = {};
  if (ec) return;
  if (!keep_alive) return doClose();
  doRead();
}

void HttpsConnection::writeBadRequest() {
  http::Response response;
  response.status = 400;
  response_ = ToBeast(std::move(response), 11, false);
  doWrite();
}

void HttpsConnection::doClose() {
  tcp().expires_after(kShutdownTimeout);
  stream_->async_shutdown([self = shared_from_this()](beast::error_code) {});
}

// Runs on the strand. A request that came in after the eviction was decided
// keeps its connection, which its deadlines still bound.
void HttpsConnection::evict() {
  if (busy_) return;
  beast::error_code ignored;
  tcp().socket().close(ignored);
}

}  // namespace halvane::server
