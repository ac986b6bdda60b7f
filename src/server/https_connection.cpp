#include "server/https_connection.h"

#include <exception>

#include <openssl/ssl.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "http/form.h"
#include "server/response_bytes.h"

namespace halvane::server {

namespace beast = boost::beast;
namespace beast_http = beast::http;
namespace asio = boost::asio;

namespace {

constexpr std::chrono::seconds kShutdownTimeout{5};
constexpr uint32_t kHeaderLimit = 16 * 1024;
// The first read of a request; a waiting connection keeps no more buffer than this.
constexpr size_t kFirstRead = 512;
// Room for an answer that a waiting connection keeps for its next one.
constexpr size_t kAnswerRoom = 1024;
// A refused body is not read, but closing on unread bytes resets the
// connection and may destroy the answer before the peer reads it: what
// follows is discarded for a short while, then the connection closes.
constexpr std::chrono::seconds kDrainTime{1};
constexpr size_t kDrainBytes = 256 * 1024;
constexpr size_t kDrainRead = 4096;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// Any process may fail handshakes by the thousand: their lines are limited.
constexpr std::string_view kHandshakeErrors = "https: TLS handshake error";

// A waiting connection keeps the room of a small answer, not of a big one.
void ClearKeepingSmallRoom(std::string* text) {
  if (text->capacity() > kAnswerRoom) {
    std::string().swap(*text);
  } else {
    text->clear();
  }
}

}  // namespace

HttpsConnection::HttpsConnection(asio::ip::tcp::socket&& socket, const asio::ip::tcp::endpoint& peer,
                                 const ConnectionShared& shared)
    : shared_(shared),
      tls_(shared.tls.Get()),
      executor_(socket.get_executor()),
      stream_(std::move(socket), *tls_),
      place_(std::make_unique<ConnectionLimit::Place>()),
      peer_(peer) {}

void HttpsConnection::Run() {
  auto evict = [weak = weak_from_this()] {
    if (auto self = weak.lock()) asio::post(self->executor_, [self] { self->Evict(); });
  };
  auto shut = [weak = weak_from_this()] {
    if (auto self = weak.lock()) asio::post(self->executor_, [self] { self->Shut(); });
  };
  if (!shared_.activity.Join(entry_, std::move(shut))) return;   // the server stops: the socket closes with us
  if (!shared_.limit->Admit(*place_, std::move(evict))) return;  // every place is busy: likewise
  asio::dispatch(executor_, [self = shared_from_this()] { self->Handshake(); });
}

beast::tcp_stream& HttpsConnection::Tcp() { return stream_.next_layer(); }

void HttpsConnection::Handshake() {
  Tcp().expires_after(shared_.deadlines.handshake);
  stream_.async_handshake(asio::ssl::stream_base::server,
                          beast::bind_front_handler(&HttpsConnection::OnHandshake, shared_from_this()));
}

void HttpsConnection::OnHandshake(beast::error_code ec) {
  if (!ec) return Read();
  // An evicted connection is no trouble of the peer's, nor one the server shut.
  if (shut_ || ec == asio::error::operation_aborted) return;
  shared_.log.SendFromPeer(kHandshakeErrors, "https: TLS handshake error from " + peer_.address().to_string() +
                                                 ":" + std::to_string(peer_.port()) + ": " + ec.message());
}

// Waits for the next request holding neither parser nor more than a small
// buffer; the header's deadline starts with its first byte.
void HttpsConnection::Read() {
  parser_.reset();
  // Pipelined: the next request is already here. Posted, so that a long
  // pipeline is served one request after the other, not ever deeper.
  if (buffer_.size() > 0) {
    return asio::post(executor_, [self = shared_from_this()] { self->ReadHeader(); });
  }
  if (buffer_.capacity() > kFirstRead) buffer_.shrink_to_fit();
  Tcp().expires_after(shared_.deadlines.idle);
  stream_.async_read_some(buffer_.prepare(kFirstRead),
                          beast::bind_front_handler(&HttpsConnection::OnFirstBytes, shared_from_this()));
}

void HttpsConnection::OnFirstBytes(beast::error_code ec, size_t bytes) {
  if (ec == asio::error::eof) return Close();
  // Idle too long, evicted or gone: the connection just ends.
  if (ec) return;
  buffer_.commit(bytes);
  ReadHeader();
}

void HttpsConnection::ReadHeader() {
  parser_.emplace(kHeaderLimit);
  // A header that came whole with the first bytes is parsed at once.
  beast::error_code ec;
  buffer_.consume(parser_->put(buffer_.data(), ec));
  if (ec != beast_http::error::need_more) return OnReadHeader(ec);
  Tcp().expires_after(shared_.deadlines.header);
  beast_http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code read_ec, size_t) {
                                  self->OnReadHeader(read_ec);
                                });
}

// The request is judged on its header: a refused one costs no read of its
// body, and nothing tells its client to send the body.
void HttpsConnection::OnReadHeader(beast::error_code ec) {
  if (ec) return AnswerReadError(ec);
  shared_.limit->Idle(*place_);  // the most recently active now
  if (!parser_->FramingAccepted()) return Refuse(400);
  const boost::optional<uint64_t> length = parser_->content_length();
  admission_ = shared_.handler.Admit(parser_->Head(), length ? std::optional<uint64_t>(*length) : std::nullopt);
  if (admission_.refusal != 0) return Refuse(admission_.refusal);
  parser_->LimitBody(admission_.max_body);
  if (parser_->is_done()) return OnRead({});
  Tcp().expires_after(shared_.deadlines.idle);
  if (parser_->ExpectsContinue()) {
    // Clients that ask wait for this before they send the body.
    asio::async_write(stream_, asio::buffer(kContinue),
                      [self = shared_from_this()](beast::error_code write_ec, size_t) {
                        if (!write_ec) self->ReadBody();
                      });
    return;
  }
  ReadBody();
}

void HttpsConnection::ReadBody() {
  beast_http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
}

void HttpsConnection::OnRead(beast::error_code ec) {
  if (ec) return AnswerReadError(ec);
  HandOver();
}

// A request the parser refuses gets a plain 400, a chunked body beyond the
// route's limit 413; a broken connection or an overrun deadline nothing.
void HttpsConnection::AnswerReadError(beast::error_code ec) {
  if (ec == beast_http::error::end_of_stream) {
    Close();
  } else if (ec == beast_http::error::body_limit) {
    Refuse(413);
  } else if (ec.category() == beast_http::make_error_code(beast_http::error::bad_method).category() &&
             ec != beast_http::error::partial_message) {
    Refuse(400);
  }
}

void HttpsConnection::HandOver() {
  // Answers are written without a deadline: a peer that reads nothing holds
  // only its evictable place. The WebSocket channel sets its own deadlines.
  Tcp().expires_never();
  version_ = parser_->Version();
  keep_alive_ = parser_->keep_alive();
  request_ = parser_->Release();
  parser_.reset();
  if (request_.path == "/ws" && shared_.handler.GetUpgradeHandler()) {
    UpgradeRequest message = ToUpgradeRequest(request_, version_);
    if (beast::websocket::is_upgrade(message)) return Upgrade(std::move(message));
  }
  if (!admission_.at_once) return ServeOnPool();
  Serve();
  Write();
}

void HttpsConnection::Upgrade(UpgradeRequest message) {
  // The page leaves with the stream and the place; this object only ends.
  shared_.limit->Busy(*place_);
  busy_ = true;
  upgraded_ = true;
  request_ = http::Request();
  auto page = std::make_shared<PagePlace>(shared_.limit, std::move(place_));
  base::Status posted =
      shared_.pool.Post([self = shared_from_this(), message = std::move(message), page]() mutable {
        self->shared_.handler.GetUpgradeHandler()(std::move(self->stream_), std::move(message), std::move(*page));
      });
  // Without a thread the page never starts: the connection ends with this object.
  if (!posted.ok()) shared_.log.Send("https: WebSocket upgrade failed: " + posted.text());
}

// Parses the form here, off the I/O threads when the route may block, and
// fills the answer.
void HttpsConnection::Serve() {
  if (base::Status form = http::ParseForm(&request_); !form.ok()) {
    response_ = http::Response();
    response_.status = 413;
    keep_alive_ = false;
  } else {
    try {
      shared_.handler.Serve(request_, response_);
    } catch (const std::exception& e) {
      shared_.log.Send("https: handler for " + request_.path + " failed: " + e.what());
      response_ = http::Response();
      response_.status = 500;
      keep_alive_ = false;
    }
  }
  const Framing framing{version_, keep_alive_, request_.method == "HEAD"};
  request_ = http::Request();  // nothing of the request is kept while the connection waits
  writer_.Append(response_, framing, &answer_);
  ClearKeepingSmallRoom(&response_.body);
}

void HttpsConnection::ServeOnPool() {
  shared_.limit->Busy(*place_);
  busy_ = true;
  base::Status posted = shared_.pool.Post([self = shared_from_this()] {
    self->Serve();
    asio::post(self->executor_, [self] {
      // Only the write is left: evictable again, like a connection that waits.
      self->shared_.limit->Idle(*self->place_);
      self->busy_ = false;
      self->Write();
    });
  });
  if (posted.ok()) return;
  shared_.log.Send("https: handler for " + request_.path + " failed: " + posted.text());
  shared_.limit->Idle(*place_);
  busy_ = false;
  request_ = http::Request();
  response_ = http::Response();
  response_.status = 500;
  keep_alive_ = false;
  writer_.Append(response_, Framing{version_, false}, &answer_);
  Write();
}

void HttpsConnection::Write() {
  asio::async_write(stream_, asio::buffer(answer_),
                    [self = shared_from_this()](beast::error_code ec, size_t) { self->OnWrite(ec); });
}

void HttpsConnection::OnWrite(beast::error_code ec) {
  ClearKeepingSmallRoom(&answer_);
  if (ec) return;
  if (!keep_alive_) return Close();
  Read();
}

// Answers at once with an empty body and closes without reading the body.
void HttpsConnection::Refuse(int status) {
  parser_.reset();
  Tcp().expires_never();
  http::Response response;
  response.status = status;
  keep_alive_ = false;
  drain_ = true;
  writer_.Append(response, Framing{version_, false}, &answer_);
  Write();
}

// The answer is framed and whole, so only our close_notify goes out: TLS
// lets the side that closes go without the peer's.
void HttpsConnection::Close() {
  SSL_set_shutdown(stream_.native_handle(), SSL_RECEIVED_SHUTDOWN);
  Tcp().expires_after(kShutdownTimeout);
  stream_.async_shutdown([self = shared_from_this()](beast::error_code ec) {
    if (!ec && self->drain_) return self->Drain();
    self->Tcp().close();
  });
}

// After a refusal: our side is closed, what the peer still sends is dropped
// unread, up to a bound, until it ends or the time is up.
void HttpsConnection::Drain() {
  beast::error_code ignored;
  Tcp().socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  Tcp().expires_after(kDrainTime);
  buffer_.consume(buffer_.size());
  buffer_.shrink_to_fit();
  DrainMore(0);
}

void HttpsConnection::DrainMore(size_t drained) {
  Tcp().async_read_some(buffer_.prepare(kDrainRead),
                        [self = shared_from_this(), drained](beast::error_code ec, size_t n) {
                          if (ec || drained + n >= kDrainBytes) return self->Tcp().close();
                          self->DrainMore(drained + n);
                        });
}

// Runs on the strand. A request that came in after the eviction was decided
// keeps its connection, which its deadlines still bound.
void HttpsConnection::Evict() {
  if (busy_) return;
  Tcp().close();
}

// Runs on the strand. A running handler keeps the connection until it
// returns; its answer then finds the socket closed. An upgraded stream
// belongs to the page.
void HttpsConnection::Shut() {
  shut_ = true;
  if (upgraded_) return;
  Tcp().close();
}

}  // namespace halvane::server
