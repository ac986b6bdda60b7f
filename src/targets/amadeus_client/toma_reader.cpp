#include "targets/amadeus_client/toma_reader.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string_view>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "base/mutex.h"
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
  void Offer(std::string answer) {
    base::MutexLock lock(&mutex_);
    if (answer_) return;
    answer_ = std::move(answer);
    arrived_.SignalAll();
  }

  std::optional<std::string> WaitFor(std::chrono::milliseconds wait) {
    base::MutexLock lock(&mutex_);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!answer_) {
      if (!arrived_.WaitUntil(&mutex_, deadline)) break;
    }
    return answer_;
  }

 private:
  base::Mutex mutex_;
  base::CondVar arrived_;
  std::optional<std::string> answer_ GUARDED_BY(mutex_);
};

// Trusts the system's roots plus the PEM file `ca_file` (if any) and verifies peers.
ssl::context MakeTlsContext(const std::string& ca_file) {
  ssl::context tls(ssl::context::tls_client);
  beast::error_code ignored;
  tls.set_default_verify_paths(ignored);
  // A file that cannot be read adds nothing; the handshake then tells.
  if (!ca_file.empty()) tls.load_verify_file(ca_file, ignored);
  tls.set_verify_mode(ssl::verify_peer);
  return tls;
}

// One call's own connection to the channel, on a strand of the network
// context. It is opened on the caller's thread; after that only its handlers
// touch it, and they keep it alive. Its destructor tells the caller that the
// reader has ended.
class TomaConnection : public std::enable_shared_from_this<TomaConnection> {
 public:
  TomaConnection(asio::io_context& network, log::Log& log, const ChannelAddress& address)
      : log_(log),
        address_(address),
        strand_(asio::make_strand(network)),
        tls_(MakeTlsContext(address.ca_file)),
        ws_(strand_, tls_),
        close_deadline_(strand_) {}

  ~TomaConnection() { ended_.set_value(); }

  std::future<void> Ended() { return ended_.get_future(); }

  base::Status Open() {
    beast::error_code ec;
    ws_.next_layer().set_verify_callback(ssl::host_name_verification(address_.host));
    SSL_set_tlsext_host_name(ws_.next_layer().native_handle(), address_.host.c_str());
    ws_.set_option(
        ws::stream_base::decorator([](ws::request_type& req) { req.erase(beast::http::field::user_agent); }));

    asio::ip::tcp::resolver resolver(strand_);
    auto endpoints = resolver.resolve(address_.host, std::to_string(address_.port), ec);
    if (!ec) beast::get_lowest_layer(ws_).connect(endpoints, ec);
    if (!ec) ws_.next_layer().handshake(ssl::stream_base::client, ec);
    if (!ec) ws_.handshake(address_.host + ":" + std::to_string(address_.port), "/ws", ec);
    if (ec) return base::Status::Error(base::Code::kNetwork, ec.message());
    return base::Status::Ok();
  }

  // Starts the reader; it runs until the connection has ended.
  void Read() {
    asio::dispatch(strand_, [self = shared_from_this()] { self->DoRead(); });
  }

  // Ends the connection from any thread; the reader then stops quietly.
  void Finish() {
    asio::post(strand_, [self = shared_from_this()] {
      self->finished_ = true;
      self->close_deadline_.expires_after(kCloseWait);
      self->close_deadline_.async_wait([self](beast::error_code ec) {
        if (!ec) beast::get_lowest_layer(self->ws_).close();
      });
      self->ws_.async_close(ws::close_code::going_away, [self](beast::error_code) {
        self->close_deadline_.cancel();
        beast::get_lowest_layer(self->ws_).close();
      });
    });
  }

  ResultSlot& Result() { return result_; }

 private:
  void DoRead() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (finished_) return;
    if (ec) {
      log_.Problem(base::Status::Error(base::Code::kNetwork, ec.message()), {"[GET-TOMA]", ec.message()});
      return;
    }
    std::string text = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    log_.Info({"[GET-TOMA] received message:", text});
    // A frame may join the answer to other messages, our own request among
    // them; a page's answer never holds a line feed, so each part is looked at.
    for (std::size_t start = 0; start <= text.size();) {
      std::size_t end = std::min(text.find('\n', start), text.size());
      std::string_view part(text.data() + start, end - start);
      if (part.starts_with(kAnswerPrefix)) {
        result_.Offer(std::string(part.substr(sizeof(kAnswerPrefix) - 1)));
        break;
      }
      start = end + 1;
    }
    DoRead();
  }

  log::Log& log_;
  const ChannelAddress address_;
  asio::strand<asio::io_context::executor_type> strand_;
  ssl::context tls_;  // complete before the stream copies its settings
  ws::stream<beast::ssl_stream<beast::tcp_stream>> ws_;
  asio::steady_timer close_deadline_;
  beast::flat_buffer buffer_;
  ResultSlot result_;
  bool finished_ = false;  // strand only
  std::promise<void> ended_;
};

}  // namespace

TomaReader::TomaReader(const config::Services& services, asio::io_context& network, websocket::Hub& hub)
    : services_(services), network_(network), hub_(hub) {}

std::string TomaReader::GetToma(const ChannelAddress& address) {
  auto connection = std::make_shared<TomaConnection>(network_, services_.log, address);
  std::future<void> ended = connection->Ended();
  base::Status status = connection->Open();
  if (!status.ok()) {
    services_.log.Problem(status, {"[GET-TOMA]", status.text()});
    return "";
  }
  hub_.Broadcast(kRequest);
  connection->Read();
  std::optional<std::string> answer = connection->Result().WaitFor(kTomaWait);
  connection->Finish();
  connection.reset();
  ended.wait();
  return answer.value_or(kTimeout);
}

std::string TomaReader::GetToma() {
  return GetToma({services_.settings.local_host, services_.configuration.HttpsPort(), services_.settings.ca_file});
}

void TomaReader::HandleGetToma(const http::Request&, http::Response& response) {
  response.body = GetToma();
  // Plain text whatever the mask holds, so no browser reads it as markup.
  if (!response.body.empty()) response.SetHeader("Content-Type", "text/plain; charset=utf-8");
}

}  // namespace halvane::amadeus_client
