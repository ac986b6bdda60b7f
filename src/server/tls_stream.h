#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/async_base.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/system/error_code.hpp>

#include "server/connection_socket.h"

namespace halvane::server {

// The server side of a TLS connection, with OpenSSL working on the socket
// itself: received bytes land in one buffer that OpenSSL decrypts from, and
// records go to the socket as OpenSSL writes them, while the socket takes
// them. Asio only waits when the socket has nothing to read or no room.
// The TLS state is made with the peer's first bytes, so a peer that connects
// and waits holds a socket and a buffer. It keeps no deadlines: the
// connection sets its own, and so does the page that takes it over.
// Movable while no operation runs.
class TlsStream {
 public:
  // NOLINTBEGIN(readability-identifier-naming): the names Asio's and Beast's stream concepts ask for
  using executor_type = ConnectionExecutor;
  using next_layer_type = ConnectionSocket;

  TlsStream(ConnectionSocket&& socket, boost::asio::ssl::context& context);
  TlsStream(TlsStream&&) noexcept;
  TlsStream& operator=(TlsStream&&) noexcept;
  ~TlsStream();

  executor_type get_executor() { return next_layer().get_executor(); }
  ConnectionSocket& next_layer();

  // The asynchronous operations complete through the socket's executor,
  // never inside the call that starts them. Errors are Asio's: a peer that
  // sent close_notify ends a read with `asio::error::eof`, one that closed
  // the connection without it with `ssl::error::stream_truncated`.
  template <class Token>
  auto async_handshake(Token&& token);
  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token);
  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token);
  // Sends close_notify and waits for the peer's, unless `SkipPeerClose` was called.
  template <class Token>
  auto async_shutdown(Token&& token);
  // NOLINTEND(readability-identifier-naming)

  // Encrypts as much of `data` as OpenSSL and the socket take now, without
  // waiting, and returns how much. When that is all of it and `Flushed()`,
  // every byte is on its way; otherwise `async_write_some` goes on from there
  // (given nothing more to write, it sends what is waiting).
  size_t WriteNow(const void* data, size_t size, boost::system::error_code& ec);
  bool Flushed() const;
  // The answer is whole and framed: the close needs no close_notify back.
  void SkipPeerClose();

  // One step of an operation: done, or what the socket must do first.
  enum class Need { kNothing, kInput, kOutputRoom };
  struct Step {
    Need need = Need::kNothing;
    size_t bytes = 0;
    boost::system::error_code ec;
  };
  // Opaque: the socket, OpenSSL's state and the buffers between them.
  struct Core;

 private:
  // An operation that needs room to write while another one sends what
  // OpenSSL wrote before; resumed once that send ends.
  struct DrainWaiter {
    virtual ~DrainWaiter() = default;
    virtual void Resume(boost::system::error_code ec) = 0;
  };

  // What an operation asks of OpenSSL each time it tries again. Each returns
  // kNothing once done or failed.
  static Step TryHandshake(Core& core);
  static Step TryRead(Core& core, void* data, size_t size);
  static Step TryWrite(Core& core, const void* data, size_t size);
  static Step TryShutdown(Core& core);
  // The socket's side of an operation: the records OpenSSL could not send yet
  // and the room that received bytes go to.
  static ConnectionSocket& CoreSocket(Core& core);
  // One operation at a time sends the pending output; the other of a read
  // and a write running together waits for it only when it needs the room.
  static boost::asio::const_buffer PendingOutput(Core& core);
  static bool Draining(Core& core);
  static void DrainStarted(Core& core);
  static void OutputSent(Core& core, boost::system::error_code ec);
  static void AwaitDrain(Core& core, std::unique_ptr<DrainWaiter> waiter);
  static boost::asio::mutable_buffer InputRoom(Core& core);
  static void InputReceived(Core& core, boost::system::error_code ec, size_t bytes);
  // Where the pieces of a buffer sequence are copied to be written as one.
  static std::string& GatherRoom(Core& core);

  template <class Handler, bool WithBytes, class Attempt>
  class Operation;
  template <class Op>
  struct Resumption;
  template <bool WithBytes, class Token, class Attempt>
  auto Start(Token&& token, Attempt attempt);
  template <class Buffers>
  boost::asio::const_buffer Gather(const Buffers& buffers);

  std::unique_ptr<Core> core_;
};

// Tries the operation, lets the socket send what OpenSSL wrote and receive
// what it asks for, and tries again until the operation is done.
template <class Handler, bool WithBytes, class Attempt>
class TlsStream::Operation : public boost::beast::async_base<Handler, ConnectionExecutor> {
 public:
  Operation(Handler&& handler, Core& core, Attempt attempt)
      : boost::beast::async_base<Handler, ConnectionExecutor>(std::move(handler), CoreSocket(core).get_executor()),
        core_(core),
        attempt_(std::move(attempt)) {
    Continue(false);
  }

  // After the socket sent or received.
  void operator()(boost::system::error_code ec, size_t bytes) {
    if (sending_) {
      sending_ = false;
      OutputSent(core_, ec);
      if (ec) return Complete(true, ec, 0);
    } else {
      InputReceived(core_, ec, bytes);
      if (ec && ec != boost::asio::error::eof) return Complete(true, ec, 0);
    }
    Continue(true);
  }

  // After another operation's send of the output ended.
  void Resumed(boost::system::error_code ec) {
    if (ec) return Complete(true, ec, 0);
    Continue(true);
  }

 private:
  void Continue(bool continuation) {
    if (!done_) step_ = attempt_(core_);
    if (step_.need == Need::kNothing) done_ = true;
    // What OpenSSL wrote goes out before the operation finishes or waits for
    // the peer, unless the other operation is sending it already.
    if (PendingOutput(core_).size() > 0) {
      if (!Draining(core_)) {
        DrainStarted(core_);
        sending_ = true;
        return boost::asio::async_write(CoreSocket(core_), PendingOutput(core_), std::move(*this));
      }
      if (!done_ && step_.need == Need::kOutputRoom) {
        return AwaitDrain(core_, std::make_unique<Resumption<Operation>>(std::move(*this)));
      }
    }
    if (done_) return Complete(continuation, step_.ec, step_.bytes);
    if (step_.need == Need::kInput) return CoreSocket(core_).async_read_some(InputRoom(core_), std::move(*this));
    // Room to write without anything pending: OpenSSL asked for the impossible.
    Complete(continuation, boost::asio::error::fault, 0);
  }

  void Complete(bool continuation, boost::system::error_code ec, size_t bytes) {
    if constexpr (WithBytes) {
      this->complete(continuation, ec, bytes);
    } else {
      this->complete(continuation, ec);
    }
  }

  Core& core_;
  Attempt attempt_;
  Step step_;
  bool done_ = false;
  bool sending_ = false;
};

template <class Op>
struct TlsStream::Resumption : TlsStream::DrainWaiter {
  explicit Resumption(Op&& waiting) : op(std::move(waiting)) {}
  void Resume(boost::system::error_code ec) override { op.Resumed(ec); }
  Op op;
};

template <bool WithBytes, class Token, class Attempt>
auto TlsStream::Start(Token&& token, Attempt attempt) {
  using Signature =
      std::conditional_t<WithBytes, void(boost::system::error_code, size_t), void(boost::system::error_code)>;
  return boost::asio::async_initiate<Token, Signature>(
      [this](auto handler, Attempt attempt) {
        using Handler = std::decay_t<decltype(handler)>;
        Operation<Handler, WithBytes, Attempt>(std::move(handler), *core_, std::move(attempt));
      },
      token, std::move(attempt));
}

// NOLINTBEGIN(readability-identifier-naming): as declared above
template <class Token>
auto TlsStream::async_handshake(Token&& token) {
  return Start<false>(std::forward<Token>(token), [](Core& core) { return TryHandshake(core); });
}

template <class Buffers, class Token>
auto TlsStream::async_read_some(const Buffers& buffers, Token&& token) {
  boost::asio::mutable_buffer first;
  for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
       ++it) {
    first = *it;
    if (first.size() > 0) break;
  }
  return Start<true>(std::forward<Token>(token),
                     [first](Core& core) { return TryRead(core, first.data(), first.size()); });
}

// A frame's header and payload come as two buffers: written as one piece,
// they go out in one record. A large first buffer is written alone.
template <class Buffers>
boost::asio::const_buffer TlsStream::Gather(const Buffers& buffers) {
  constexpr size_t kRecord = 16 * 1024;
  auto it = boost::asio::buffer_sequence_begin(buffers);
  const auto end = boost::asio::buffer_sequence_end(buffers);
  while (it != end && boost::asio::const_buffer(*it).size() == 0) ++it;
  if (it == end) return {};
  const boost::asio::const_buffer first = *it;
  auto next = std::next(it);
  while (next != end && boost::asio::const_buffer(*next).size() == 0) ++next;
  if (next == end || first.size() >= kRecord) return first;
  std::string& room = GatherRoom(*core_);
  room.clear();
  for (; it != end && room.size() < kRecord; ++it) {
    const boost::asio::const_buffer piece = *it;
    room.append(static_cast<const char*>(piece.data()), std::min(piece.size(), kRecord - room.size()));
  }
  return boost::asio::buffer(room);
}

template <class Buffers, class Token>
auto TlsStream::async_write_some(const Buffers& buffers, Token&& token) {
  const boost::asio::const_buffer data = Gather(buffers);
  return Start<true>(std::forward<Token>(token),
                     [data](Core& core) { return TryWrite(core, data.data(), data.size()); });
}

template <class Token>
auto TlsStream::async_shutdown(Token&& token) {
  return Start<false>(std::forward<Token>(token), [](Core& core) { return TryShutdown(core); });
}

// NOLINTEND(readability-identifier-naming)

// How a WebSocket stream over TLS ends its connection: with the TLS close.
template <class Handler>
void async_teardown(  // NOLINT(readability-identifier-naming): found by Beast under this name
    boost::beast::role_type, TlsStream& stream, Handler&& handler) {
  stream.async_shutdown(std::forward<Handler>(handler));
}

}  // namespace halvane::server
