#include "telephony/monitor.h"

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <exception>
#include <future>
#include <utility>

#include "telephony/reconnect_backoff.h"

namespace halvane::telephony {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

constexpr size_t kReadBufferSize = 4096;

base::Status ConnectionError(const std::string& text) {
  return base::Status::Error(base::Code::kNetwork, "error establishing connection to FRITZ!Box: " + text);
}

// Splits "host:port" at the last ":"; a bracketed IPv6 host loses its brackets.
std::pair<std::string, std::string> SplitAddress(const std::string& address) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return {address, ""};
  std::string host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return {host, address.substr(colon + 1)};
}

// Waits for `done`; when the network context stops first (the program ends
// and has joined its threads), nothing runs there any more, so `direct` runs
// on this thread instead.
template <typename Direct>
void WaitOrRunDirectly(asio::io_context& network, std::future<void>& done, Direct direct) {
  while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (network.stopped()) return direct();
  }
}

}  // namespace

// The connection's state; touched only on the strand. Every handler holds the
// loop and returns at once once it is stopped.
struct PhoneMonitor::Loop : std::enable_shared_from_this<PhoneMonitor::Loop> {
  Loop(asio::io_context& network, log::Log& log, std::string address, MonitorOptions options,
       std::shared_ptr<MonitorState> state)
      : network(network),
        log(log),
        state(state ? std::move(state) : std::make_shared<MonitorState>()),
        endpoint(SplitAddress(address)),
        options(std::move(options)),
        strand(asio::make_strand(network)),
        resolver(strand),
        socket(strand),
        deadline(strand),
        retry(strand),
        backoff(this->options.first_retry, this->options.longest_retry) {}

  void DoConnect();
  void OnResolve(unsigned attempt, const error_code& ec, const tcp::resolver::results_type& endpoints);
  void OnConnect(unsigned attempt, const error_code& ec);
  void OnDeadline(unsigned attempt, const error_code& ec);
  void Connected();
  void ConnectFailed(const error_code& ec);
  void DoRead();
  void OnRead(const error_code& ec, size_t received);
  void DoWait();
  void OnWait(const error_code& ec);
  void Halt();

  asio::io_context& network;
  log::Log& log;
  const std::shared_ptr<MonitorState> state;
  const std::pair<std::string, std::string> endpoint;  // host, port
  const MonitorOptions options;
  asio::strand<asio::io_context::executor_type> strand;
  tcp::resolver resolver;
  tcp::socket socket;
  asio::steady_timer deadline;
  asio::steady_timer retry;
  ReconnectBackoff backoff;
  ChunkForwarder* forwarder = nullptr;  // the monitor's; used only while not stopped
  std::array<char, kReadBufferSize> buffer;
  bool stopped = false;
  // The connect attempt under way; handlers of an attempt that already ended
  // (by time-out or success) find another number and do nothing.
  unsigned attempt = 0;
  bool start_waits = true;    // Start waits on `started` for the first attempt
  bool retry_warned = false;  // one warning per group of failed attempts
  std::chrono::steady_clock::time_point connected_at;
  std::promise<base::Status> started;
};

void PhoneMonitor::Loop::DoConnect() {
  unsigned current = ++attempt;
  deadline.expires_after(options.connect_timeout);
  deadline.async_wait(
      [self = shared_from_this(), current](const error_code& ec) { self->OnDeadline(current, ec); });
  resolver.async_resolve(endpoint.first, endpoint.second,
                         [self = shared_from_this(), current](const error_code& ec,
                                                              const tcp::resolver::results_type& endpoints) {
                           self->OnResolve(current, ec, endpoints);
                         });
}

void PhoneMonitor::Loop::OnResolve(unsigned current, const error_code& ec,
                                   const tcp::resolver::results_type& endpoints) {
  if (stopped || current != attempt) return;
  if (ec) return ConnectFailed(ec);
  asio::async_connect(socket, endpoints,
                      [self = shared_from_this(), current](const error_code& ec, const tcp::endpoint&) {
                        self->OnConnect(current, ec);
                      });
}

void PhoneMonitor::Loop::OnConnect(unsigned current, const error_code& ec) {
  if (stopped || current != attempt) return;
  if (ec) return ConnectFailed(ec);
  Connected();
}

void PhoneMonitor::Loop::OnDeadline(unsigned current, const error_code& ec) {
  if (stopped || ec || current != attempt) return;
  // A host that swallows the connect would otherwise hold the attempt for minutes.
  resolver.cancel();
  ConnectFailed(asio::error::timed_out);
}

void PhoneMonitor::Loop::Connected() {
  ++attempt;
  deadline.cancel();
  base::Status keep_alive = platform::SetTcpKeepAlive(socket.native_handle(), options.keep_alive);
  if (!keep_alive.ok()) log.Warning({"FritzBox phone monitor: " + keep_alive.text()});
  connected_at = std::chrono::steady_clock::now();
  retry_warned = false;
  state->Set({MonitorStatus::State::kConnected, std::chrono::system_clock::now(), ""});
  if (start_waits) {
    start_waits = false;
    started.set_value(base::Status::Ok());
  } else {
    log.Info({"FritzBox phone monitor reconnected"});
  }
  DoRead();
}

void PhoneMonitor::Loop::ConnectFailed(const error_code& ec) {
  ++attempt;
  deadline.cancel();
  error_code ignored;
  socket.close(ignored);
  base::Status error = ConnectionError(ec.message());
  if (start_waits) {
    // The caller of Start hears of it; nothing is retried.
    start_waits = false;
    started.set_value(error);
    return;
  }
  state->Update([&error](MonitorStatus& status) { status.last_error = error.text(); });
  if (!retry_warned) {
    retry_warned = true;
    log.Warning({"FritzBox phone monitor reconnect failed, retrying: " + error.text()});
  }
  DoWait();
}

void PhoneMonitor::Loop::DoRead() {
  socket.async_read_some(asio::buffer(buffer), [self = shared_from_this()](const error_code& ec, size_t received) {
    self->OnRead(ec, received);
  });
}

void PhoneMonitor::Loop::OnRead(const error_code& ec, size_t received) {
  if (stopped || ec == asio::error::operation_aborted) return;
  if (ec) {
    log.Warning({"FritzBox phone monitor connection lost: " + ec.message()});
    state->Set({MonitorStatus::State::kReconnecting, std::chrono::system_clock::now(),
                "connection lost: " + ec.message()});
    // A box that takes the connection and drops it at once is not hammered:
    // only a connection that stood a while starts the waits over.
    if (std::chrono::steady_clock::now() - connected_at >= options.longest_retry) backoff.Reset();
    error_code ignored;
    socket.close(ignored);
    return DoWait();
  }
  if (received > 0) {
    base::Status queued = forwarder->Post(std::string(buffer.data(), received));
    if (!queued.ok()) log.Problem(queued, {queued.text()});
  }
  DoRead();
}

void PhoneMonitor::Loop::DoWait() {
  retry.expires_after(backoff.Next());
  retry.async_wait([self = shared_from_this()](const error_code& ec) { self->OnWait(ec); });
}

void PhoneMonitor::Loop::OnWait(const error_code& ec) {
  if (stopped || ec) return;
  DoConnect();
}

void PhoneMonitor::Loop::Halt() {
  if (stopped) return;
  stopped = true;
  ++attempt;
  error_code ignored;
  resolver.cancel();
  deadline.cancel();
  retry.cancel();
  socket.close(ignored);
  if (start_waits) {
    start_waits = false;
    started.set_value(ConnectionError("the monitor was stopped"));
  }
}

PhoneMonitor::PhoneMonitor(asio::io_context& network, base::BlockingPool& blocking, log::Log& log,
                           std::string address, std::function<void(const std::string&)> forward,
                           MonitorOptions options, std::shared_ptr<MonitorState> state)
    : loop_(std::make_shared<Loop>(network, log, std::move(address), options, std::move(state))),
      forwarder_(std::move(forward), blocking, options.forwarding) {
  loop_->forwarder = &forwarder_;
}

PhoneMonitor::~PhoneMonitor() { Stop(); }

base::Status PhoneMonitor::Start() {
  std::future<base::Status> started = loop_->started.get_future();
  asio::post(loop_->strand, [loop = loop_] { loop->DoConnect(); });
  std::future_status waited;
  while ((waited = started.wait_for(std::chrono::milliseconds(20))) != std::future_status::ready) {
    if (loop_->network.stopped()) break;
  }
  base::Status status =
      waited == std::future_status::ready ? started.get() : ConnectionError("the program is ending");
  if (!status.ok()) Stop();
  return status;
}

void PhoneMonitor::Stop() {
  auto halted = std::make_shared<std::promise<void>>();
  std::future<void> done = halted->get_future();
  asio::post(loop_->strand, [loop = loop_, halted] {
    loop->Halt();
    halted->set_value();
  });
  WaitOrRunDirectly(loop_->network, done, [this] { loop_->Halt(); });
}

}  // namespace halvane::telephony
