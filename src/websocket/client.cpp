#include "websocket/client.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "log/log.h"
#include "websocket/close_description.h"
#include "websocket/hub.h"
#include "websocket/relay_text.h"
#include "websocket/send_queue.h"
#include "websocket/timing.h"

namespace halvane::websocket {
namespace {

namespace beast = boost::beast;
namespace asio = boost::asio;
namespace ws = boost::beast::websocket;

// Rounds of the connection's handlers without a new message before the hub
// lets the held relays go.
constexpr int kQuietRoundsBeforeFlush = 3;

// One page's connection. It owns its stream and lives as long as one of its
// handlers is pending; every handler runs on the stream's strand. Only the
// write side (writePump) writes to the stream, only readPump reads from it.
class Client : public std::enable_shared_from_this<Client> {
 public:
  Client(Hub& hub, server::TlsStream&& stream, server::PagePlace&& place)
      : hub_(hub),
        place_(std::move(place)),
        ws_(std::move(stream)),
        read_deadline_(ws_.get_executor()),
        write_deadline_(ws_.get_executor()),
        ticker_(ws_.get_executor()) {}

  void Start(server::UpgradeRequest request) {
    // The page is registered before the handshake answer goes out, so a page
    // that has its answer misses no message relayed after it (a "TOMA:" answer
    // to its own "GET-TOMA" request, for one).
    std::weak_ptr<Client> weak = weak_from_this();
    send_ = std::make_shared<SendQueue>(kSendQueueSize, [weak] {
      if (auto self = weak.lock()) asio::post(self->ws_.get_executor(), [self] { self->DoWrite(); });
    });
    hub_.RegisterClient(send_, [self = shared_from_this(), request = std::move(request)]() mutable {
      asio::post(self->ws_.get_executor(), [self, request = std::move(request)] { self->Accept(request); });
    });
  }

 private:
  void Accept(const server::UpgradeRequest& request) {
    ws_.set_option(ws::stream_base::timeout{ws::stream_base::none(), ws::stream_base::none(), false});
    ws_.set_option(
        ws::stream_base::decorator([](ws::response_type& res) { res.erase(beast::http::field::server); }));
    ws_.auto_fragment(false);
    ws_.read_message_max(kMaxMessageSize);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
  }

  void OnAccept(beast::error_code ec) {
    if (ec) {
      hub_.PageLog().ProblemFromPeer("websocket: failed handshake",
                                     base::Status::Error(base::Code::kNetwork, ec.message()), {ec.message()});
      hub_.UnregisterClient(send_, nullptr);
      CloseConnection();
      return;
    }
    std::weak_ptr<Client> weak = weak_from_this();
    bool placed = place_.Serve([weak] {
      if (auto self = weak.lock()) asio::post(self->ws_.get_executor(), [self] { self->CloseConnection(); });
    });
    if (!placed) {
      hub_.UnregisterClient(send_, nullptr);
      CloseConnection();
      return;
    }
    WritePump();
    ReadPump();
  }

  // ---- reading

  void ReadPump() {
    // Only pongs move the read deadline; data messages do not.
    ws_.control_callback([this](ws::frame_type kind, beast::string_view) {
      if (kind == ws::frame_type::pong) ArmReadDeadline();
    });
    ArmReadDeadline();
    DoRead();
  }

  void ArmReadDeadline() {
    if (closed_) return;
    read_deadline_.expires_after(hub_.PageTiming().pong_wait);
    read_deadline_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->CloseConnection();
    });
  }

  void DoRead() {
    ws_.async_read(read_buffer_,
                   [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec) return EndReading(ec);
    auto message = std::make_shared<const std::string>(RelayText(beast::buffers_to_string(read_buffer_.data())));
    read_buffer_.consume(read_buffer_.size());
    place_.Active();
    ++relayed_;
    // The next read waits until the hub has taken this message.
    hub_.Relay(std::move(message), [self = shared_from_this()] {
      asio::dispatch(self->ws_.get_executor(), [self] { self->DoRead(); });
    });
    if (!flush_pending_) {
      flush_pending_ = true;
      PostFlushCheck();
    }
  }

  // The hub holds relayed messages until this connection has relayed what it
  // had already received: reads that complete from bytes at hand run before
  // the check, so it waits while such reads keep coming, and the messages
  // they bring reach the pages in one frame. A few quiet rounds let a burst
  // the page is still sending arrive too.
  void PostFlushCheck() {
    flush_seen_ = relayed_;
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->CheckFlush(); });
  }

  void CheckFlush() {
    if (relayed_ != flush_seen_) {
      quiet_rounds_ = 0;
      return PostFlushCheck();
    }
    if (++quiet_rounds_ < kQuietRoundsBeforeFlush) return PostFlushCheck();
    quiet_rounds_ = 0;
    flush_pending_ = false;
    hub_.Flush();
  }

  void EndReading(beast::error_code ec) {
    // A close we started, or a connection we cut ourselves, is no news.
    if (!closing_ && !closed_) {
      if (ec == ws::error::closed) {
        if (ws_.reason().code != ws::close_code::going_away) {
          hub_.PageLog().SendFromPeer("websocket: page closed with an error",
                                      "error: " + CloseDescription(ws_.reason().code,
                                                                   std::string(ws_.reason().reason.data(),
                                                                               ws_.reason().reason.size())));
        }
      } else if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) {
        // The page vanished without a close frame.
        hub_.PageLog().SendFromPeer("websocket: page closed with an error",
                                    "error: " + CloseDescription(ws::close_code::abnormal, ec.message()));
      }
    }
    hub_.UnregisterClient(send_, nullptr);
    CloseConnection();
  }

  // ---- writing

  void WritePump() {
    ws_.text(true);
    ArmTicker();
    DoWrite();
  }

  void ArmTicker() {
    ticker_.expires_after(hub_.PageTiming().ping_period);
    ticker_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->closed_) return;
      self->ping_due_ = true;
      self->ArmTicker();
      self->DoWrite();
    });
  }

  void DoWrite() {
    if (writing_ || closed_ || closing_) return;
    if (ping_due_) {
      ping_due_ = false;
      StartWrite();
      ws_.async_ping({}, [self = shared_from_this()](beast::error_code ec) { self->OnWrite(ec); });
      return;
    }
    SendQueue::Batch batch = send_->TakeAll();
    if (batch.closed) {
      closing_ = true;
      StartWrite();
      ws_.async_close(ws::close_reason{},
                      [self = shared_from_this()](beast::error_code) { self->CloseConnection(); });
      return;
    }
    if (batch.texts.empty()) return;  // the queue wakes us
    // Texts that piled up go out together in one frame, joined by "\n" (kept
    // for callers: see AppendJoined).
    asio::const_buffer frame;
    if (batch.texts.size() == 1) {
      in_flight_ = std::move(batch.texts.front());
      frame = asio::buffer(*in_flight_);
    } else {
      joined_.clear();
      AppendJoined(batch.texts, &joined_);
      frame = asio::buffer(joined_);
    }
    StartWrite();
    ws_.async_write(frame, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnWrite(ec); });
  }

  void StartWrite() {
    writing_ = true;
    write_started_ = std::chrono::steady_clock::now();
    if (!write_deadline_armed_) ArmWriteDeadline(write_started_ + hub_.PageTiming().write_wait);
  }

  // One timer watches all writes: when it fires during a later write it is
  // set anew to that write's deadline, so no write pays for a timer of its own.
  void ArmWriteDeadline(std::chrono::steady_clock::time_point at) {
    write_deadline_armed_ = true;
    write_deadline_.expires_at(at);
    write_deadline_.async_wait([self = shared_from_this()](beast::error_code ec) { self->OnWriteDeadline(ec); });
  }

  void OnWriteDeadline(beast::error_code ec) {
    write_deadline_armed_ = false;
    if (ec || closed_ || !writing_) return;
    const auto due = write_started_ + hub_.PageTiming().write_wait;
    if (std::chrono::steady_clock::now() >= due) return CloseConnection();
    ArmWriteDeadline(due);
  }

  void OnWrite(beast::error_code ec) {
    writing_ = false;
    in_flight_.reset();
    if (ec) return CloseConnection();
    DoWrite();
  }

  // ---- both

  // Cuts the connection; the pending reads and writes end with an error. A
  // second call does nothing.
  void CloseConnection() {
    if (closed_) return;
    closed_ = true;
    read_deadline_.cancel();
    write_deadline_.cancel();
    ticker_.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(ws_).close();
  }

  Hub& hub_;
  server::PagePlace place_;
  ws::stream<server::TlsStream> ws_;
  asio::steady_timer read_deadline_;
  asio::steady_timer write_deadline_;
  asio::steady_timer ticker_;
  beast::flat_buffer read_buffer_;
  std::shared_ptr<SendQueue> send_;
  Message in_flight_;     // the frame being written when it is one text
  std::string joined_;    // the frame being written when it joins several
  bool writing_ = false;  // a frame, ping or close is being written
  std::chrono::steady_clock::time_point write_started_;
  bool write_deadline_armed_ = false;
  bool ping_due_ = false;
  uint64_t relayed_ = 0;     // messages read and handed to the hub
  uint64_t flush_seen_ = 0;  // relayed_ when the pending flush check was posted
  bool flush_pending_ = false;
  int quiet_rounds_ = 0;  // checks in a row that saw no new relay
  bool closing_ = false;  // our close frame has been started
  bool closed_ = false;   // the socket has been closed by us
};

}  // namespace

void ServeWs(Hub& hub, server::TlsStream&& stream, server::UpgradeRequest&& request, server::PagePlace&& place) {
  std::make_shared<Client>(hub, std::move(stream), std::move(place))->Start(std::move(request));
}

}  // namespace halvane::websocket
