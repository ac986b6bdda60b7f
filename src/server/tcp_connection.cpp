#include "server/tcp_connection.h"

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "config/configuration.h"
#include "report/error_report.h"
#include "log/log.h"

namespace halvane::server {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr size_t kReadChunk = 64 * 1024;

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(tcp::socket socket, std::shared_ptr<const Delivery> delivery)
      : socket_(std::move(socket)),
        idle_(socket_.get_executor()),
        delivery_(std::move(delivery)),
        buffer_(kReadChunk) {
    error_code ignored;
    tcp::endpoint remote = socket_.remote_endpoint(ignored);
    peer_ = remote.address().to_string(ignored) + ":" + std::to_string(remote.port());
  }

  void start() { doRead(); }

 private:
  void doRead() {
    armIdleTimer();
    socket_.async_read_some(asio::buffer(buffer_),
                            [self = shared_from_this()](error_code error, size_t n) { self->onRead(error, n); });
  }

  void onRead(error_code error, size_t n) {
    if (error == asio::error::eof) {
      finishReading();
      handOff();
      return;
    }
    if (error) {
      finishReading();
      if (!timed_out_ && error != asio::error::operation_aborted) {
        base::Status status = base::Status::Error(base::Code::kTcp, "read " + peer_ + ": " + error.message());
        report::CaptureError(status);
        log::Warning({status.text()});
      }
      close();
      return;
    }
    int64_t max = delivery_->limits.max_bytes;
    if (max > 0 && static_cast<int64_t>(data_.size() + n) > max) {
      finishReading();
      log::Warning({"[TCP INTAKE] delivery dropped: more than", std::to_string(max), "bytes from", peer_});
      close();
      return;
    }
    data_.append(buffer_.data(), n);
    doRead();
  }

  void armIdleTimer() {
    if (delivery_->limits.idle.count() <= 0) return;
    idle_.expires_after(delivery_->limits.idle);
    idle_.async_wait([self = shared_from_this()](error_code error) {
      if (error || self->done_) return;
      self->timed_out_ = true;
      log::Warning({"[TCP INTAKE] delivery dropped: nothing received for",
                       std::to_string(self->delivery_->limits.idle.count()), "s from", self->peer_});
      self->close();
    });
  }

  // A timer that already fired may still be queued; done_ keeps it away.
  void finishReading() {
    done_ = true;
    idle_.cancel();
  }

  // The target may block for long, so it runs on a thread of its own; the
  // socket is closed back on the I/O thread, which owns it.
  void handOff() {
    buffer_ = {};
    try {
      std::thread([self = shared_from_this()]() mutable {
        handOver(self->data_, *self->delivery_);
        self->data_ = {};
        tcp::socket& socket = self->socket_;
        asio::post(socket.get_executor(), [self = std::move(self)] { self->close(); });
      }).detach();
    } catch (const std::system_error& e) {
      base::Status status = base::Status::Error(base::Code::kTcp, "hand over from " + peer_ + ": " + e.what());
      report::CaptureError(status);
      log::Warning({status.text()});
      close();
    }
  }

  void close() {
    error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  tcp::socket socket_;
  asio::steady_timer idle_;
  const std::shared_ptr<const Delivery> delivery_;
  std::vector<char> buffer_;
  std::string data_;
  std::string peer_;
  bool timed_out_ = false;
  bool done_ = false;
};

}  // namespace

bool mentionsIrisPlus(std::string_view text) {
  static constexpr std::string_view kName = "irisplus";
  return std::search(text.begin(), text.end(), kName.begin(), kName.end(),
                     [](char a, char b) { return asciiLower(a) == b; }) != text.end();
}

void handOver(const std::string& text, const Delivery& delivery) {
  log::Info({text});
  std::optional<targets::Error> error;
  if (mentionsIrisPlus(text)) {
    error = delivery.targets.irisPlus()->Handle(delivery.token, text);
  } else {
    error = delivery.targets.ostra()->Handle(config::Config().Token(), text);
  }
  if (error) log::Warning({error->status.text()});
}

void serveConnection(tcp::socket socket, std::shared_ptr<const Delivery> delivery) {
  std::make_shared<Connection>(std::move(socket), std::move(delivery))->start();
}

}  // namespace halvane::server
