#pragma once

// Test-only: a "/ws" endpoint on 127.0.0.1 served by ServeWs over TLS, and
// pages that connect to it.

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "support/fake_program.h"
#include "support/test_certificate.h"
#include "websocket/client.h"
#include "websocket/test_hub.h"
#include "websocket/timing.h"

namespace halvane::websocket {

// A page: a WebSocket client over TLS with its own I/O context, used from
// one thread.
class Page {
 public:
  explicit Page(int port) {
    namespace asio = boost::asio;
    boost::beast::get_lowest_layer(ws_).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    ws_.next_layer().handshake(asio::ssl::stream_base::client);
    ws_.handshake("localhost", "/ws");
  }

  void Send(const std::string& text) { ws_.write(boost::asio::buffer(text)); }

  // The messages of the next frame, split at "\n"; empty when none came
  // within `seconds` (the read stays pending for the next call) or the
  // connection failed.
  std::vector<std::string> Read(double seconds = 10) {
    if (!reading_) {
      reading_ = true;
      ws_.async_read(buffer_, [this](boost::beast::error_code ec, std::size_t) {
        reading_ = false;
        result_ = ec;
      });
    }
    ioc_.restart();
    ioc_.run_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    std::vector<std::string> out;
    if (reading_ || result_) return out;
    std::string frame = boost::beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    for (std::size_t start = 0;;) {
      std::size_t end = frame.find('\n', start);
      out.push_back(frame.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return out;
  }

  // Whether the last Read ended because the connection did.
  bool Ended() const { return !reading_ && result_.failed(); }

  // Leaves without a close handshake; a pending read ends with an error.
  void Close() {
    boost::beast::get_lowest_layer(ws_).close();
    ioc_.restart();
    ioc_.run();
  }

 private:
  boost::asio::io_context ioc_;
  boost::asio::ssl::context ctx_{boost::asio::ssl::context::tls_client};
  boost::beast::websocket::stream<boost::beast::ssl_stream<boost::beast::tcp_stream>> ws_{ioc_, ctx_};
  boost::beast::flat_buffer buffer_;
  bool reading_ = false;
  boost::beast::error_code result_;
};

// The server side: accepts TLS connections for "localhost" on 127.0.0.1,
// reads the upgrade request and hands the stream to ServeWs, as the HTTPS
// listener does, from a hub of its own with the given timers, on the hub's
// network context. Pages made by Connect() leave when it is destroyed; it
// then waits until the hub has no page left.
class TestChannel {
 public:
  explicit TestChannel(Timing timing = Timing{}) : test_hub_(timing, 2) {
    support::TestCertificate cert = support::MakeTestCertificate("localhost");
    namespace asio = boost::asio;
    std::ofstream(CaFile()) << cert.cert_pem;
    tls_.use_certificate_chain(asio::buffer(cert.cert_pem));
    tls_.use_private_key(asio::buffer(cert.key_pem), asio::ssl::context::pem);
    acceptor_.open(asio::ip::tcp::v4());
    acceptor_.bind(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    acceptor_.listen();
    DoAccept();
  }

  ~TestChannel() {
    for (auto& page : pages_) page->Close();
    support::WaitUntil([&] { return hub_.Registered() == 0; });
    pages_.clear();
    boost::asio::post(ioc_, [this] { acceptor_.close(); });
    test_hub_.network.Stop();
  }

  Hub& ServingHub() { return hub_; }
  // What the hub and its pages log to, and the rest of the test's services.
  support::TestServices& Services() { return test_hub_.services; }
  // The context the server side runs on, two threads.
  boost::asio::io_context& Network() { return ioc_; }
  int Port() const { return acceptor_.local_endpoint().port(); }
  // The certificate, to be trusted by a client that verifies it.
  std::string CaFile() const { return dir_.File("ca.pem"); }

  // A new page, once the hub has registered it.
  Page& Connect() {
    const int before = hub_.Registered();
    pages_.push_back(std::make_unique<Page>(Port()));
    support::WaitUntil([&] { return hub_.Registered() == before + 1; });
    return *pages_.back();
  }

 private:
  struct Upgrade {
    Upgrade(boost::asio::ip::tcp::socket&& socket, boost::asio::ssl::context& tls)
        : stream(std::move(socket), tls) {}
    server::TlsStream stream;
    boost::beast::flat_buffer buffer;
    server::UpgradeRequest request;
  };

  void DoAccept() {
    namespace asio = boost::asio;
    acceptor_.async_accept(asio::make_strand(ioc_),
                           [this](boost::beast::error_code ec, boost::asio::ip::tcp::socket socket) {
                             if (ec) return;
                             DoAccept();
                             auto upgrade = std::make_shared<Upgrade>(std::move(socket), tls_);
                             upgrade->stream.async_handshake(boost::asio::ssl::stream_base::server,
                                                             [this, upgrade](boost::beast::error_code ec) {
                                                               if (!ec) ReadUpgrade(upgrade);
                                                             });
                           });
  }

  void ReadUpgrade(std::shared_ptr<Upgrade> upgrade) {
    boost::beast::http::async_read(upgrade->stream, upgrade->buffer, upgrade->request,
                                   [this, upgrade](boost::beast::error_code ec, std::size_t) {
                                     if (!ec)
                                       ServeWs(hub_, std::move(upgrade->stream), std::move(upgrade->request));
                                   });
  }

  support::TempDir dir_;
  TestHub test_hub_;
  Hub& hub_ = test_hub_.hub;
  boost::asio::io_context& ioc_ = test_hub_.network.Io();
  boost::asio::ssl::context tls_{boost::asio::ssl::context::tls_server};
  boost::asio::ip::tcp::acceptor acceptor_{ioc_};
  std::vector<std::unique_ptr<Page>> pages_;
};

}  // namespace halvane::websocket
