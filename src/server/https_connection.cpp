#include "server/https_connection.h"

#include <exception>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "server/response_bytes.h"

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
// Room for an answer that a waiting connection keeps for its next one.
constexpr size_t kAnswerRoom = 1024;
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// A waiting connection keeps the room of a small answer, not of a big one.
void ClearKeepingSmallRoom(std::string* text) {
  if (text->capacity() > kAnswerRoom) {
    std::string().swap(*text);
  } else {
    text->clear();
  }
}

}  // namespace

HttpsConnection::HttpsConnection(ConnectionSocket&& socket, const asio::ip::tcp::endpoint& peer,
                                 const ConnectionShared& shared)
    : executor_(socket.get_executor()),
      stream_(std::move(socket), shared.tls),
      timer_(executor_),
      shared_(shared),
      peer_(peer) {}

void HttpsConnection::Run() {
  auto evict = [weak = weak_from_this()] {
    if (auto self = weak.lock()) asio::post(self->executor_, [self] { self->Evict(); });
  };
  auto shut = [weak = weak_from_this()] {
    if (auto self = weak.lock()) asio::post(self->executor_, [self] { self->Shut(); });
  };
  if (!shared_.activity.Join(entry_, std::move(shut))) return;  // the server stops: the socket closes with us
  if (!shared_.limit.Admit(place_, std::move(evict))) return;   // every place is busy: likewise
  asio::dispatch(executor_, [self = shared_from_this()] { self->Handshake(); });
}

ConnectionSocket& HttpsConnection::Tcp() { return stream_.next_layer(); }

void HttpsConnection::SetDeadline(std::chrono::steady_clock::duration after) {
  deadline_ = std::chrono::steady_clock::now() + after;
  if (!timer_armed_ || deadline_ < timer_.expiry()) ArmDeadline();
}

void HttpsConnection::ClearDeadline() { deadline_ = std::chrono::steady_clock::time_point::max(); }

void HttpsConnection::ArmDeadline() {
  timer_armed_ = true;
  // A wait still pending ends with operation_aborted.
  timer_.expires_at(deadline_);
  timer_.async_wait([weak = weak_from_this()](beast::error_code ec) {
    if (auto self = weak.lock()) self->OnDeadline(ec);
  });
}

// Runs on the strand. Closing the socket ends whatever waits on it.
void HttpsConnection::OnDeadline(beast::error_code ec) {
  if (ec) return;  // replaced by a sooner wait
  timer_armed_ = false;
  if (deadline_ == std::chrono::steady_clock::time_point::max()) return;
  if (std::chrono::steady_clock::now() < deadline_) return ArmDeadline();
  timed_out_ = true;
  beast::error_code ignored;
  Tcp().close(ignored);
}

void HttpsConnection::Handshake() {
  SetDeadline(shared_.deadlines.handshake);
  stream_.async_handshake(beast::bind_front_handler(&HttpsConnection::OnHandshake, shared_from_this()));
}

void HttpsConnection::OnHandshake(beast::error_code ec) {
  if (ec) return LogHandshakeError(ec);
  Read();
}

void HttpsConnection::LogHandshakeError(beast::error_code ec) {
  // An evicted connection is no trouble of the peer's, nor one the server shut.
  if (shut_) return;
  if (timed_out_) {
    ec = beast::error::timeout;
  } else if (ec == asio::error::operation_aborted) {
    return;
  }
  shared_.log.Send("https: TLS handshake error from " + peer_.address().to_string() + ":" +
                   std::to_string(peer_.port()) + ": " + ec.message());
}

// Waits for the next request holding neither parser nor more than a small
// buffer; the header's deadline starts with its first byte.
void HttpsConnection::Read() {
  parser_.reset();
  // Pipelined: the next request is already here. Posted, so that a long
  // pipeline is served one request after the other, not ever deeper.
  if (buffer_.size() > 0) return asio::post(executor_, [self = shared_from_this()] { self->ReadHeader(); });
  if (buffer_.capacity() > kFirstRead) buffer_.shrink_to_fit();
  SetDeadline(shared_.deadlines.idle);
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
  parser_.emplace(kHeaderLimit, kBodyLimit);
  // A header that came whole with the first bytes is parsed at once, with no
  // deadline to set.
  beast::error_code ec;
  buffer_.consume(parser_->put(buffer_.data(), ec));
  if (ec != beast_http::error::need_more) return OnReadHeader(ec);
  SetDeadline(shared_.deadlines.header);
  beast_http::async_read_header(stream_, buffer_, *parser_,
                                [self = shared_from_this()](beast::error_code read_ec, size_t) {
                                  self->OnReadHeader(read_ec);
                                });
}

void HttpsConnection::OnReadHeader(beast::error_code ec) {
  if (ec) return AnswerReadError(ec);
  shared_.limit.Idle(place_);  // the most recently active now
  if (!parser_->FramingAccepted()) return WriteBadRequest();
  if (parser_->is_done()) return OnRead({});
  SetDeadline(shared_.deadlines.idle);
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

// A request the parser refuses gets a plain 400; a broken connection or an
// overrun deadline nothing.
void HttpsConnection::AnswerReadError(beast::error_code ec) {
  if (ec == beast_http::error::end_of_stream) {
    Close();
  } else if (ec.category() == beast_http::make_error_code(beast_http::error::bad_method).category() &&
             ec != beast_http::error::partial_message) {
    WriteBadRequest();
  }
}

void HttpsConnection::HandOver() {
  // Answers are written without a deadline: a peer that reads nothing holds
  // only its evictable place. The WebSocket channel sets its own deadlines.
  ClearDeadline();
  version_ = parser_->Version();
  keep_alive_ = parser_->keep_alive();
  request_ = parser_->Release();
  parser_.reset();
  const HttpServer& handler = shared_.handler;
  if (request_.path == "/ws" && handler.GetUpgradeHandler()) {
    UpgradeRequest message = ToUpgradeRequest(request_, version_);
    if (beast::websocket::is_upgrade(message) && handler.Allows(request_)) {
      // The page leaves with the stream; its place is freed when this object ends.
      shared_.limit.Busy(place_);
      busy_ = true;
      upgraded_ = true;
      request_ = http::Request();
      static_cast<void>(shared_.pool.Post([self = shared_from_this(), message = std::move(message)]() mutable {
        self->shared_.handler.GetUpgradeHandler()(std::move(self->stream_), std::move(message));
      }));
      return;
    }
  }
  if (handler.AnswersInline(request_)) {
    Serve();
    return Write();
  }
  shared_.limit.Busy(place_);
  busy_ = true;
  static_cast<void>(shared_.pool.Post([self = shared_from_this()] {
    self->Serve();
    asio::post(self->executor_, [self] {
      // Only the write is left: evictable again, like a connection that waits.
      self->shared_.limit.Idle(self->place_);
      self->busy_ = false;
      self->Write();
    });
  }));
}

void HttpsConnection::Serve() {
  try {
    shared_.handler.Serve(request_, response_);
  } catch (const std::exception& e) {
    shared_.log.Send("https: handler for " + request_.path + " failed: " + e.what());
    response_ = http::Response();
    response_.status = 500;
    keep_alive_ = false;
  }
  const Framing framing{version_, keep_alive_, request_.method == "HEAD"};
  request_ = http::Request();  // nothing of the request is kept while the connection waits
  writer_.Append(response_, framing, &answer_);
  ClearKeepingSmallRoom(&response_.body);
}

// The answer goes out as one buffer: one TLS record and one send for a small
// one, which the socket takes at once, so nothing waits for a completion.
void HttpsConnection::Write() {
  beast::error_code ec;
  const size_t written = stream_.WriteNow(answer_.data(), answer_.size(), ec);
  if (ec || (written == answer_.size() && stream_.Flushed())) return OnWrite(ec);
  asio::async_write(stream_, asio::buffer(answer_) + written,
                    [self = shared_from_this()](beast::error_code write_ec, size_t) { self->OnWrite(write_ec); });
}

void HttpsConnection::OnWrite(beast::error_code ec) {
  ClearKeepingSmallRoom(&answer_);
  if (ec) return;
  if (!keep_alive_) return Close();
  Read();
}

void HttpsConnection::WriteBadRequest() {
  http::Response response;
  response.status = 400;
  keep_alive_ = false;
  writer_.Append(response, Framing{11, false}, &answer_);
  Write();
}

// The answer is framed and whole, so the peer's close_notify is not waited
// for: TLS lets the side that closes go without it.
void HttpsConnection::Close() {
  stream_.SkipPeerClose();
  SetDeadline(kShutdownTimeout);
  stream_.async_shutdown([self = shared_from_this()](beast::error_code) {});
}

// Runs on the strand. A request that came in after the eviction was decided
// keeps its connection, which its deadlines still bound.
void HttpsConnection::Evict() {
  if (busy_) return;
  beast::error_code ignored;
  Tcp().close(ignored);
}

// Runs on the strand. A running handler keeps the connection until it
// returns; its answer then finds the socket closed. An upgraded stream
// belongs to the page.
void HttpsConnection::Shut() {
  shut_ = true;
  if (upgraded_) return;
  beast::error_code ignored;
  Tcp().close(ignored);
}

}  // namespace halvane::server
