#include "targets/amadeus_client/toma_reader.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "config/configuration.h"
#include "config/settings.h"
#include "report/error_report.h"
#include "log/log.h"
#include "websocket/hub.h"

namespace halvane::amadeus_client {
namespace {

namespace beast = boost::beast;
namespace asio = boost::asio;
namespace ssl = boost::asio::ssl;
namespace ws = boost::beast::websocket;

constexpr char kRequest[] = "GET-TOMA";
constexpr char kAnswerPrefix[] = "TOMA:";
constexpr char kTimeout[] = "TIMEOUT";
// How long the ending connection may take for its close handshake.
constexpr std::chrono::seconds kCloseWait{1};

// Holds the one answer a call waits for; later answers are dropped, so the
// reader never waits on the caller.
class ResultSlot {
 public:
  void offer(std::string answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (answer_) return;
    answer_ = std::move(answer);
    arrived_.notify_all();
  }

  std::optional<std::string> waitFor(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, wait, [this] { return answer_.has_value(); });
    return answer_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<std::string> answer_;  // GUARDED_BY(mutex_)
};

// Trusts the system's roots plus the PEM file `ca_file` (if any) and verifies peers.
ssl::context makeTlsContext(const std::string& ca_file) {
  ssl::context tls(ssl::context::tls_client);
  beast::error_code ignored;
  tls.set_default_verify_paths(ignored);
  // A file that cannot be read adds nothing; the handshake then tells.
  if (!ca_file.empty()) tls.load_verify_file(ca_file, ignored);
  tls.set_verify_mode(ssl::verify_peer);
  return tls;
}

// One call's own connection to the channel. It is opened on the caller's
// thread; after that only the reader thread, which runs `ioc_`, touches it.
class TomaConnection {
 public:
  explicit TomaConnection(const ChannelAddress& address)
      : address_(address), tls_(makeTlsContext(address.ca_file)), ws_(ioc_, tls_) {}

  base::Status open() {
    beast::error_code ec;
    ws_.next_layer().set_verify_callback(ssl::host_name_verification(address_.host));
    SSL_set_tlsext_host_name(ws_.next_layer().native_handle(), address_.host.c_str());
    ws_.set_option(ws::stream_base::decorator([](ws::request_type& req) { req.erase(beast::http::field::user_agent); }));

    asio::ip::tcp::resolver resolver(ioc_);
    auto endpoints = resolver.resolve(address_.host, std::to_string(address_.port), ec);
    if (!ec) beast::get_lowest_layer(ws_).connect(endpoints, ec);
    if (!ec) ws_.next_layer().handshake(ssl::stream_base::client, ec);
    if (!ec) ws_.handshake(address_.host + ":" + std::to_string(address_.port), "/ws", ec);
    if (ec) return base::Status::Error(base::Code::kWebSocket, ec.message());
    return base::Status::Ok();
  }

  // Runs the reader until the connection has ended.
  void read() {
    doRead();
    ioc_.run();
  }

  // Ends the connection from any thread; the reader then stops quietly.
  void finish() {
    asio::post(ioc_, [this] {
      finished_ = true;
      close_deadline_.expires_after(kCloseWait);
      close_deadline_.async_wait([this](beast::error_code ec) {
        if (!ec) beast::get_lowest_layer(ws_).close();
      });
      ws_.async_close(ws::close_code::going_away, [this](beast::error_code) {
        close_deadline_.cancel();
        beast::get_lowest_layer(ws_).close();
      });
    });
  }

  ResultSlot& result() { return result_; }

 private:
  void doRead() {
    ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) { onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    if (finished_) return;
    if (ec) {
      report::CaptureError(base::Status::Error(base::Code::kWebSocket, ec.message()));
      log::Warning({"[GET-TOMA]", ec.message()});
      return;
    }
    std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    log::Info({"[GET-TOMA] received message:", text});
    // A frame may join the answer to other messages, our own request among
    // them; a page's answer never holds a line feed, so each part is looked at.
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t end = std::min(text.find('\n', start), text.size());
      std::string_view part(text.data() + start, end - start);
      if (part.starts_with(kAnswerPrefix)) {
        result_.offer(std::string(part.substr(sizeof(kAnswerPrefix) - 1)));
        break;
      }
      start = end + 1;
    }
    doRead();
  }

  const ChannelAddress address_;
  asio::io_context ioc_;
  ssl::context tls_;  // complete before the stream copies its settings
  ws::stream<beast::ssl_stream<beast::tcp_stream>> ws_;
  asio::steady_timer close_deadline_{ioc_};
  beast::flat_buffer buffer_;
  ResultSlot result_;
  bool finished_ = false;  // reader thread only
};

}  // namespace

std::string GetToma(websocket::Hub& hub, const ChannelAddress& address) {
  TomaConnection connection(address);
  base::Status status = connection.open();
  if (!status.ok()) {
    report::CaptureError(status);
    log::Warning({"[GET-TOMA]", status.text()});
    return "";
  }
  hub.Broadcast(kRequest);
  std::thread reader([&connection] { connection.read(); });
  std::optional<std::string> answer = connection.result().waitFor(kTomaWait);
  connection.finish();
  reader.join();
  return answer.value_or(kTimeout);
}

std::string GetToma(websocket::Hub& hub) {
  const config::Settings& settings = config::GetSettings();
  return GetToma(hub, {settings.local_host, config::Config().HttpsPort(), settings.ca_file});
}

void HandleGetToma(websocket::Hub& hub, const http::Request&, http::Response& response) {
  response.body = GetToma(hub);
  // Plain text whatever the mask holds, so no browser reads it as markup.
  if (!response.body.empty()) response.SetHeader("Content-Type", "text/plain; charset=utf-8");
}

}  // namespace halvane::amadeus_client
