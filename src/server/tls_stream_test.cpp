/*
 * Checks TlsStream over loopback TCP against Asio's blocking ssl::stream as the client. The test's
 * thread makes the client's blocking calls while the server's operations run on the I/O threads,
 * and promises carry their results back. Two tests let an echoing server side answer the client;
 * the one with the large write drives the stream directly, so that a read and a write overlap.
 */
#include "server/tls_stream.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>

#include "support/io_threads.h"
#include "support/test_certificate.h"

namespace halvane::server {
namespace {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using asio::ip::tcp;
using boost::system::error_code;

// The client's socket. One byte at a time, it makes the server receive the
// handshake and every record in pieces.
class ClientSocket {
 public:
  // NOLINTBEGIN(readability-identifier-naming): the names Asio's stream concept asks for
  using executor_type = tcp::socket::executor_type;
  using lowest_layer_type = tcp::socket::lowest_layer_type;

  ClientSocket(asio::io_context& io, bool one_byte_at_a_time) : socket_(io), one_byte_(one_byte_at_a_time) {}

  executor_type get_executor() { return socket_.get_executor(); }
  lowest_layer_type& lowest_layer() { return socket_.lowest_layer(); }

  template <class Buffers>
  size_t read_some(const Buffers& buffers, error_code& ec) {
    return socket_.read_some(buffers, ec);
  }
  // In one-byte mode the call reports a single byte as written, so the caller comes back with the
  // rest: a piece of 5 bytes takes five calls. Empty pieces are skipped, and a sequence of nothing
  // else returns 0.
  template <class Buffers>
  size_t write_some(const Buffers& buffers, error_code& ec) {
    if (!one_byte_) return socket_.write_some(buffers, ec);
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers); ++it) {
      const asio::const_buffer piece = *it;
      if (piece.size() > 0) return socket_.write_some(asio::buffer(piece.data(), 1), ec);
    }
    return 0;
  }
  // NOLINTEND(readability-identifier-naming)

 private:
  tcp::socket socket_;
  bool one_byte_;
};

using Client = ssl::stream<ClientSocket>;

// The server's side of one connection: shakes hands and echoes what it reads
// until the reading ends, then tells how.
struct Echo : std::enable_shared_from_this<Echo> {
  Echo(ConnectionSocket&& socket, ssl::context& tls) : stream(std::move(socket), tls) {}

  // Posted, so that the handshake starts on the connection's strand and not on the test's thread.
  // Each handler holds `self`, which keeps the stream and `data` alive meanwhile.
  void Start() {
    asio::post(stream.get_executor(), [self = shared_from_this()] {
      self->stream.async_handshake([self](error_code ec) {
        if (ec) return self->ended.set_value(ec);
        self->Read();
      });
    });
  }
  // Reading and writing take turns: the next read starts only after async_write has sent all of
  // the last one, so `data` is not overwritten while it is echoed. An error ends the chain without
  // starting another operation, so `ended` is set once; setting it twice would throw.
  void Read() {
    stream.async_read_some(asio::buffer(data), [self = shared_from_this()](error_code ec, size_t bytes) {
      if (ec) return self->ended.set_value(ec);
      asio::async_write(self->stream, asio::buffer(self->data, bytes), [self](error_code write_ec, size_t) {
        if (write_ec) return self->ended.set_value(write_ec);
        self->Read();
      });
    });
  }

  TlsStream stream;
  std::array<char, 4096> data{};
  std::promise<error_code> ended;
};

class TlsStreamTest : public ::testing::Test {
 protected:
  TlsStreamTest() : acceptor_(io_.Io(), {asio::ip::make_address("127.0.0.1"), 0}) {
    support::TestCertificate certificate = support::MakeTestCertificate("localhost");
    server_tls_.use_certificate_chain(asio::buffer(certificate.cert_pem));
    server_tls_.use_private_key(asio::buffer(certificate.key_pem), ssl::context::pem);
    client_tls_.set_verify_mode(ssl::verify_none);
  }

  // Connects a client and returns the server's side of its connection.
  ConnectionSocket Connect(Client& client) {
    // The blocking connect returns once the listening socket has queued the connection, so one
    // thread can connect first and accept afterwards.
    client.lowest_layer().connect(acceptor_.local_endpoint());
    return acceptor_.accept(asio::make_strand(io_.Io()));
  }

  std::unique_ptr<Client> NewClient(bool one_byte_at_a_time = false) {
    return std::make_unique<Client>(ClientSocket(client_io_, one_byte_at_a_time), client_tls_);
  }

  support::IoThreads io_{1};
  ssl::context server_tls_{ssl::context::tls_server};
  // Never run: the client makes only blocking calls.
  asio::io_context client_io_;
  ssl::context client_tls_{ssl::context::tls_client};
  tcp::acceptor acceptor_;
};

// The letters step by 7 through the alphabet and repeat after 26: a, h, o, v, c. A lost or
// repeated piece of 16384 bytes shifts what follows by 4 places (16384 % 26), so a comparison
// notices it.
std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
  return text;
}

TEST_F(TlsStreamTest, RecordsThatArriveInOneBytePiecesAreReadWhole) {
  std::unique_ptr<Client> client = NewClient(true);
  auto echo = std::make_shared<Echo>(Connect(*client), server_tls_);
  echo->Start();
  client->handshake(ssl::stream_base::client);

  const std::string sent = Pattern(3000);
  for (size_t at = 0; at < sent.size(); at += 1000) asio::write(*client, asio::buffer(sent.data() + at, 1000));
  std::string echoed(sent.size(), '\0');
  asio::read(*client, asio::buffer(echoed));
  EXPECT_EQ(sent, echoed);
}

TEST_F(TlsStreamTest, AWriteLargerThanTheSocketTakesGoesOutWholeBesideARead) {
  std::unique_ptr<Client> client = NewClient();
  TlsStream stream(Connect(*client), server_tls_);
  std::promise<error_code> shaken;
  asio::post(stream.get_executor(), [&] { stream.async_handshake([&](error_code ec) { shaken.set_value(ec); }); });
  client->handshake(ssl::stream_base::client);
  ASSERT_EQ(error_code(), shaken.get_future().get());

  // Far more than the socket's buffers hold while the client reads nothing.
  const std::string big = Pattern(16 << 20);
  std::promise<size_t> taken_now;
  std::promise<error_code> written;
  asio::post(stream.get_executor(), [&] {
    error_code ec;
    const size_t taken = stream.WriteNow(big.data(), big.size(), ec);
    taken_now.set_value(taken);
    asio::async_write(stream, asio::buffer(big) + taken,
                      [&](error_code write_ec, size_t) { written.set_value(write_ec); });
  });
  EXPECT_LT(taken_now.get_future().get(), big.size()) << "the socket took it all: nothing had to wait";

  // A read that ends while the write still waits for room must leave the
  // sending to the write: the same records twice would break the stream.
  std::array<char, 16> question{};
  std::promise<std::string> asked;
  // Posted after the handler that starts the write, and on the same strand, so the write is
  // already under way when the read begins.
  asio::post(stream.get_executor(), [&] {
    stream.async_read_some(asio::buffer(question), [&](error_code ec, size_t bytes) {
      asked.set_value(ec ? ec.message() : std::string(question.data(), bytes));
    });
  });
  // The client can send although it has read nothing: only the direction towards it is full. The
  // 12 bytes fit into the 16 of `question`.
  asio::write(*client, asio::buffer(std::string("still there?")));
  std::future<std::string> question_read = asked.get_future();
  ASSERT_EQ(std::future_status::ready, question_read.wait_for(std::chrono::seconds(30)))
      << "the read waits for the client to take the write";
  EXPECT_EQ("still there?", question_read.get());

  // Reading makes room for the server's remaining records, so it has to come before the wait for
  // `written`, which would otherwise block for good.
  std::string received(big.size(), '\0');
  asio::read(*client, asio::buffer(received));
  EXPECT_EQ(error_code(), written.get_future().get());
  EXPECT_TRUE(received == big);
}

TEST_F(TlsStreamTest, HowThePeerEndedIsTold) {
  struct Case {
    const char* name;
    bool handshake;
    std::function<void(Client&)> end;
    error_code told;
  };
  // After a handshake, a close without close_notify counts as a cut stream. Before the first byte
  // there is no TLS session to cut, and the handshake itself ends with eof.
  const std::vector<Case> cases = {
      {"close_notify", true,
       [](Client& client) {
         // Ours goes out without waiting for the server's.
         SSL_set_shutdown(client.native_handle(), SSL_RECEIVED_SHUTDOWN);
         // With the received flag set, OpenSSL takes the peer's close_notify as already here, so
         // this blocking call returns once its own is sent.
         client.shutdown();
       },
       asio::error::eof},
      {"a closed socket", true, [](Client& client) { client.lowest_layer().close(); },
       ssl::error::stream_truncated},
      {"a closed socket before any byte", false, [](Client& client) { client.lowest_layer().close(); },
       asio::error::eof},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Client> client = NewClient();
    auto echo = std::make_shared<Echo>(Connect(*client), server_tls_);
    echo->Start();
    if (c.handshake) {
      client->handshake(ssl::stream_base::client);
      // The echoed byte shows that the server has finished its handshake, so the ending is met by
      // its read loop and not by the handshake.
      char byte = 'x';
      asio::write(*client, asio::buffer(&byte, 1));
      asio::read(*client, asio::buffer(&byte, 1));
    }
    c.end(*client);
    std::future<error_code> ended = echo->ended.get_future();
    ASSERT_EQ(std::future_status::ready, ended.wait_for(std::chrono::seconds(30))) << c.name;
    EXPECT_EQ(c.told, ended.get()) << c.name;
  }
}

}  // namespace
}  // namespace halvane::server
