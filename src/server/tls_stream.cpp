#include "server/tls_stream.h"

#include <cstring>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>

namespace halvane::server {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

// Room for the largest record with its overhead, filled by one receive.
constexpr size_t kInputSize = 17 * 1024;
// A connection that waits keeps no more room for output than this.
constexpr size_t kOutputRoom = 4 * 1024;

}  // namespace

struct TlsStream::Core {
  Core(ConnectionSocket&& from, SSL_CTX* tls) : socket(std::move(from)), context(tls) {
    SSL_CTX_up_ref(context);
    // OpenSSL sends while the socket has room and hears "would block" when it has none.
    error_code ignored;
    socket.non_blocking(true, ignored);
  }
  ~Core() {
    SSL_free(ssl);
    SSL_CTX_free(context);
  }
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  ConnectionSocket socket;
  SSL_CTX* context;
  SSL* ssl = nullptr;  // made with the peer's first bytes
  // Received bytes that OpenSSL has not taken yet: [input_begin, input_end).
  std::unique_ptr<char[]> input;
  size_t input_begin = 0;
  size_t input_end = 0;
  bool input_ended = false;  // the peer closed its side
  // A record, or the rest of one, that the socket had no room for.
  std::string output;
  bool draining = false;  // an operation is sending `output`
  std::unique_ptr<DrainWaiter> drain_waiter;
  error_code send_error;
  std::string gather;
};

namespace {

TlsStream::Core& CoreOf(BIO* bio) { return *static_cast<TlsStream::Core*>(BIO_get_data(bio)); }

int ReadInput(BIO* bio, char* data, int size) {
  TlsStream::Core& core = CoreOf(bio);
  BIO_clear_retry_flags(bio);
  const size_t available = core.input_end - core.input_begin;
  if (available == 0) {
    if (core.input_ended) return 0;
    BIO_set_retry_read(bio);
    return -1;
  }
  const size_t taken = std::min(available, static_cast<size_t>(size));
  std::memcpy(data, core.input.get() + core.input_begin, taken);
  core.input_begin += taken;
  return static_cast<int>(taken);
}

// Sends at once what the socket takes and keeps the rest; while a rest is
// kept, OpenSSL hears "retry", so at most one record waits here.
int WriteOutput(BIO* bio, const char* data, int size) {
  TlsStream::Core& core = CoreOf(bio);
  BIO_clear_retry_flags(bio);
  if (!core.output.empty()) {
    BIO_set_retry_write(bio);
    return -1;
  }
  if (core.send_error) return -1;
  error_code ec;
  size_t sent = core.socket.write_some(asio::buffer(data, static_cast<size_t>(size)), ec);
  if (ec == asio::error::would_block || ec == asio::error::try_again) {
    sent = 0;
  } else if (ec) {
    core.send_error = ec;
    return -1;
  }
  core.output.assign(data + sent, static_cast<size_t>(size) - sent);
  return size;
}

long Control(BIO* bio, int command, long, void*) {
  switch (command) {
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_EOF: {
      const TlsStream::Core& core = CoreOf(bio);
      return core.input_ended && core.input_begin == core.input_end ? 1 : 0;
    }
    default:
      return 0;
  }
}

int Create(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

// Made once and never changed: the table of the three functions above.
const BIO_METHOD* SocketMethod() {
  static BIO_METHOD* const kMethod = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tls socket");
    BIO_meth_set_read(made, ReadInput);
    BIO_meth_set_write(made, WriteOutput);
    BIO_meth_set_ctrl(made, Control);
    BIO_meth_set_create(made, Create);
    return made;
  }();
  return kMethod;
}

// OpenSSL tells why a call failed only when its queue of errors was empty
// before; it is nearly always empty, and looking is cheaper than emptying.
void ClearErrors() {
  if (ERR_peek_error() != 0) ERR_clear_error();
}

error_code LastSslError() {
  const unsigned long error = ERR_get_error();
  if (ERR_GET_REASON(error) == SSL_R_UNEXPECTED_EOF_WHILE_READING) return asio::ssl::error::stream_truncated;
  return error_code(static_cast<int>(error), asio::error::get_ssl_category());
}

error_code CreateSsl(TlsStream::Core& core) {
  ClearErrors();
  core.ssl = SSL_new(core.context);
  BIO* bio = core.ssl ? BIO_new(SocketMethod()) : nullptr;
  if (!bio) {
    error_code ec = LastSslError();
    SSL_free(core.ssl);
    core.ssl = nullptr;
    return ec;
  }
  BIO_set_data(bio, &core);
  SSL_set_bio(core.ssl, bio, bio);
  // OpenSSL keeps its record buffers for the connection's life: a workstation
  // holds a few connections, and taking and freeing them per record costs more
  // than a twentieth of what a small request costs.
  SSL_set_mode(core.ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // A renegotiation would let a write wait for input, beside a read that waits for it too.
  SSL_set_options(core.ssl, SSL_OP_NO_RENEGOTIATION);
  SSL_set_accept_state(core.ssl);
  return {};
}

TlsStream::Step Done(size_t bytes = 0) { return {TlsStream::Need::kNothing, bytes, {}}; }
TlsStream::Step Failed(error_code ec) { return {TlsStream::Need::kNothing, 0, ec}; }

// What a call of OpenSSL that did not succeed waits for, or why it failed.
TlsStream::Step NextStep(TlsStream::Core& core, int result) {
  switch (SSL_get_error(core.ssl, result)) {
    case SSL_ERROR_WANT_READ:
      return {TlsStream::Need::kInput, 0, {}};
    case SSL_ERROR_WANT_WRITE:
      return {TlsStream::Need::kOutputRoom, 0, {}};
    case SSL_ERROR_ZERO_RETURN:
      return Failed(asio::error::eof);
    case SSL_ERROR_SYSCALL:
      if (core.send_error) return Failed(core.send_error);
      return Failed(core.input_ended ? error_code(asio::ssl::error::stream_truncated)
                                     : error_code(asio::ssl::error::unspecified_system_error));
    default:
      return Failed(LastSslError());
  }
}

}  // namespace

TlsStream::TlsStream(ConnectionSocket&& socket, asio::ssl::context& context)
    : core_(std::make_unique<Core>(std::move(socket), context.native_handle())) {}
TlsStream::TlsStream(TlsStream&&) noexcept = default;
TlsStream& TlsStream::operator=(TlsStream&&) noexcept = default;
TlsStream::~TlsStream() = default;

ConnectionSocket& TlsStream::next_layer() { return core_->socket; }

size_t TlsStream::WriteNow(const void* data, size_t size, error_code& ec) {
  size_t written = 0;
  while (written < size && core_->output.empty()) {
    Step step = TryWrite(*core_, static_cast<const char*>(data) + written, size - written);
    if (step.ec) ec = step.ec;
    if (step.need != Need::kNothing || step.ec) break;
    written += step.bytes;
  }
  return written;
}

bool TlsStream::Flushed() const { return core_->output.empty(); }

void TlsStream::SkipPeerClose() {
  if (core_->ssl) SSL_set_shutdown(core_->ssl, SSL_RECEIVED_SHUTDOWN);
}

TlsStream::Step TlsStream::TryHandshake(Core& core) {
  if (!core.ssl) {
    if (core.input_begin == core.input_end) {
      // Gone before saying anything: no TLS to speak of.
      if (core.input_ended) return Failed(asio::error::eof);
      return {TlsStream::Need::kInput, 0, {}};
    }
    if (error_code ec = CreateSsl(core)) return Failed(ec);
  }
  ClearErrors();
  const int result = SSL_do_handshake(core.ssl);
  return result == 1 ? Done() : NextStep(core, result);
}

TlsStream::Step TlsStream::TryRead(Core& core, void* data, size_t size) {
  if (!core.ssl) return Failed(asio::error::not_connected);
  if (size == 0) return Done();
  // Nothing received and nothing kept by OpenSSL: the socket must deliver
  // first, so OpenSSL need not be asked.
  if (core.input_begin == core.input_end && !core.input_ended && SSL_has_pending(core.ssl) == 0) {
    return {TlsStream::Need::kInput, 0, {}};
  }
  ClearErrors();
  size_t read = 0;
  return SSL_read_ex(core.ssl, data, size, &read) == 1 ? Done(read) : NextStep(core, 0);
}

TlsStream::Step TlsStream::TryWrite(Core& core, const void* data, size_t size) {
  if (!core.ssl) return Failed(asio::error::not_connected);
  if (size == 0) return Done();
  ClearErrors();
  size_t written = 0;
  return SSL_write_ex(core.ssl, data, size, &written) == 1 ? Done(written) : NextStep(core, 0);
}

// As OpenSSL asks: the first call sends ours, a second one waits for the
// peer's, unless it is marked as received.
TlsStream::Step TlsStream::TryShutdown(Core& core) {
  if (!core.ssl) return Done();
  ClearErrors();
  int result = SSL_shutdown(core.ssl);
  if (result == 0) {
    ClearErrors();
    result = SSL_shutdown(core.ssl);
  }
  return result == 1 ? Done() : NextStep(core, result);
}

ConnectionSocket& TlsStream::CoreSocket(Core& core) { return core.socket; }

asio::const_buffer TlsStream::PendingOutput(Core& core) { return asio::buffer(core.output); }

bool TlsStream::Draining(Core& core) { return core.draining; }

void TlsStream::DrainStarted(Core& core) { core.draining = true; }

void TlsStream::OutputSent(Core& core, error_code ec) {
  core.draining = false;
  if (!ec) {
    if (core.output.capacity() > kOutputRoom) {
      std::string().swap(core.output);
    } else {
      core.output.clear();
    }
  }
  // Posted: the waiter goes on after the operation that sent has finished its step.
  if (std::unique_ptr<DrainWaiter> waiter = std::move(core.drain_waiter)) {
    asio::post(core.socket.get_executor(), [waiter = std::move(waiter), ec] { waiter->Resume(ec); });
  }
}

void TlsStream::AwaitDrain(Core& core, std::unique_ptr<DrainWaiter> waiter) {
  core.drain_waiter = std::move(waiter);
}

asio::mutable_buffer TlsStream::InputRoom(Core& core) {
  if (!core.input) core.input = std::make_unique_for_overwrite<char[]>(kInputSize);
  if (core.input_begin > 0) {
    std::memmove(core.input.get(), core.input.get() + core.input_begin, core.input_end - core.input_begin);
    core.input_end -= core.input_begin;
    core.input_begin = 0;
  }
  return asio::buffer(core.input.get() + core.input_end, kInputSize - core.input_end);
}

void TlsStream::InputReceived(Core& core, error_code ec, size_t bytes) {
  if (ec == asio::error::eof) core.input_ended = true;
  if (!ec) core.input_end += bytes;
}

std::string& TlsStream::GatherRoom(Core& core) { return core.gather; }

}  // namespace halvane::server
