#include "telephony/monitor.h"

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <exception>
#include <future>
#include <system_error>
#include <utility>

#include "report/error_report.h"
#include "log/log.h"
#include "telephony/reconnect_backoff.h"
#include "telephony/webhook.h"

namespace halvane::telephony {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

constexpr size_t kReadBufferSize = 4096;

base::Status connectionError(const std::string& text) {
  return base::Status::Error(base::Code::kNet, "error establishing connection to FRITZ!Box: " + text);
}

// Splits "host:port" at the last ":"; a bracketed IPv6 host loses its brackets.
std::pair<std::string, std::string> splitAddress(const std::string& address) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return {address, ""};
  std::string host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return {host, address.substr(colon + 1)};
}

}  // namespace

// The connection's state; touched only on the loop's thread (and by Start
// before that thread runs).
struct phoneMonitor::Loop {
  Loop(std::string address, std::function<void(const std::string&)> forward, MonitorOptions options)
      : endpoint(splitAddress(address)),
        options(std::move(options)),
        backoff(this->options.first_retry, this->options.longest_retry),
        forwarder(std::move(forward), this->options.forwarding) {}

  void DoConnect();
  void OnResolve(unsigned attempt, const error_code& ec, const tcp::resolver::results_type& endpoints);
  void OnConnect(unsigned attempt, const error_code& ec);
  void OnDeadline(unsigned attempt, const error_code& ec);
  void connected();
  void connectFailed(const error_code& ec);
  void DoRead();
  void OnRead(const error_code& ec, size_t received);
  void DoWait();
  void OnWait(const error_code& ec);

  const std::pair<std::string, std::string> endpoint;  // host, port
  const MonitorOptions options;
  asio::io_context context;
  tcp::resolver resolver{context};
  tcp::socket socket{context};
  asio::steady_timer deadline{context};
  asio::steady_timer retry{context};
  ReconnectBackoff backoff;
  ChunkForwarder forwarder;
  std::array<char, kReadBufferSize> buffer;
  // The connect attempt under way; handlers of an attempt that already ended
  // (by time-out or success) find another number and do nothing.
  unsigned attempt = 0;
  bool start_waits = true;    // Start waits on `started` for the first attempt
  bool retry_warned = false;  // one warning per group of failed attempts
  std::chrono::steady_clock::time_point connected_at;
  std::promise<base::Status> started;
};

void phoneMonitor::Loop::DoConnect() {
  unsigned current = ++attempt;
  deadline.expires_after(options.connect_timeout);
  deadline.async_wait([this, current](const error_code& ec) { OnDeadline(current, ec); });
  resolver.async_resolve(endpoint.first, endpoint.second,
                         [this, current](const error_code& ec, const tcp::resolver::results_type& endpoints) {
                           OnResolve(current, ec, endpoints);
                         });
}

void phoneMonitor::Loop::OnResolve(unsigned current, const error_code& ec,
                                   const tcp::resolver::results_type& endpoints) {
  if (current != attempt) return;
  if (ec) return connectFailed(ec);
  asio::async_connect(socket, endpoints, [this, current](const error_code& ec, const tcp::endpoint&) {
    OnConnect(current, ec);
  });
}

void phoneMonitor::Loop::OnConnect(unsigned current, const error_code& ec) {
  if (current != attempt) return;
  if (ec) return connectFailed(ec);
  connected();
}

void phoneMonitor::Loop::OnDeadline(unsigned current, const error_code& ec) {
  if (ec || current != attempt) return;
  // A host that swallows the connect would otherwise hold the attempt for minutes.
  resolver.cancel();
  connectFailed(asio::error::timed_out);
}

void phoneMonitor::Loop::connected() {
  ++attempt;
  deadline.cancel();
  base::Status keep_alive = platform::SetTcpKeepAlive(socket.native_handle(), options.keep_alive);
  if (!keep_alive.ok()) log::Warning({"FritzBox phone monitor: " + keep_alive.text()});
  connected_at = std::chrono::steady_clock::now();
  retry_warned = false;
  if (start_waits) {
    start_waits = false;
    started.set_value(base::Status::Ok());
  } else {
    log::Info({"FritzBox phone monitor reconnected"});
  }
  DoRead();
}

void phoneMonitor::Loop::connectFailed(const error_code& ec) {
  ++attempt;
  deadline.cancel();
  error_code ignored;
  socket.close(ignored);
  base::Status error = connectionError(ec.message());
  if (start_waits) {
    // The caller of Start hears of it; nothing is retried.
    start_waits = false;
    started.set_value(error);
    return;
  }
  if (!retry_warned) {
    retry_warned = true;
    log::Warning({"FritzBox phone monitor reconnect failed, retrying: " + error.text()});
  }
  DoWait();
}

void phoneMonitor::Loop::DoRead() {
  socket.async_read_some(asio::buffer(buffer),
                         [this](const error_code& ec, size_t received) { OnRead(ec, received); });
}

void phoneMonitor::Loop::OnRead(const error_code& ec, size_t received) {
  if (ec == asio::error::operation_aborted) return;
  if (ec) {
    log::Warning({"FritzBox phone monitor connection lost: " + ec.message()});
    // A box that takes the connection and drops it at once is not hammered:
    // only a connection that stood a while starts the waits over.
    if (std::chrono::steady_clock::now() - connected_at >= options.longest_retry) backoff.Reset();
    error_code ignored;
    socket.close(ignored);
    return DoWait();
  }
  if (received > 0) {
    base::Status queued = forwarder.Post(std::string(buffer.data(), received));
    if (!queued.ok()) {
      report::CaptureError(queued);
      log::Warning({queued.text()});
    }
  }
  DoRead();
}

void phoneMonitor::Loop::DoWait() {
  retry.expires_after(backoff.Next());
  retry.async_wait([this](const error_code& ec) { OnWait(ec); });
}

void phoneMonitor::Loop::OnWait(const error_code& ec) {
  if (ec) return;
  DoConnect();
}

phoneMonitor::phoneMonitor(std::string address, std::function<void(const std::string&)> forward,
                           MonitorOptions options)
    : loop_(std::make_unique<Loop>(std::move(address), std::move(forward), std::move(options))) {}

phoneMonitor::~phoneMonitor() { Stop(); }

base::Status phoneMonitor::Start() {
  std::future<base::Status> started = loop_->started.get_future();
  try {
    loop_->DoConnect();
    thread_ = std::thread([loop = loop_.get()] {
      try {
        loop->context.run();
      } catch (const std::exception& e) {
        // Only a failed allocation gets here; the monitor then ends with a trace.
        if (loop->start_waits) {
          loop->start_waits = false;
          loop->started.set_value(connectionError(e.what()));
        }
        log::Warning({std::string("FritzBox phone monitor ended: ") + e.what()});
      }
    });
  } catch (const std::exception& e) {
    return connectionError(e.what());
  }
  base::Status status = started.get();
  if (!status.ok()) Stop();
  return status;
}

void phoneMonitor::Stop() {
  loop_->context.stop();
  if (thread_.joinable()) thread_.join();
}

base::Status Monitor(const std::string& token, const std::string& host, const std::string& port,
                       std::unique_ptr<phoneMonitor>* monitor, MonitorOptions options) {
  auto made = std::make_unique<phoneMonitor>(
      host + ":" + port, [token](const std::string& text) { ForwardChunk(token, text); }, std::move(options));
  base::Status status = made->Start();
  if (!status.ok()) return status;
  *monitor = std::move(made);
  return base::Status::Ok();
}

}  // namespace halvane::telephony
