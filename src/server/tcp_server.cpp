#include "server/tcp_server.h"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

#include "platform/free_memory.h"

namespace halvane::server {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// The freed memory goes back to the system when the last connection closes
// after a burst: a program delivers one at a time, 16 at once is a load.
constexpr size_t kDrainedBurstConnections = 16;

// Kept for callers: "listen tcp <address>: <reason>" follows "Error listening: "
// on standard output and in the error report, where operators and their
// monitoring have always matched it. See README "Kept for callers".
base::Status ListenError(const std::string& address, const std::string& text) {
  return base::Status::Error(base::Code::kNetwork, "listen tcp " + address + ": " + text);
}

}  // namespace

TcpServer::TcpServer(asio::io_context& io, base::BlockingPool& pool, log::Log& log, DeliveryHandler deliver,
                     Limits limits, IntakeCapacity capacity)
    : io_(io),
      // A release the pool cannot take now is skipped: the next burst's end tries again.
      places_(capacity.connections, kDrainedBurstConnections,
              [&pool] { static_cast<void>(pool.Post(platform::ReleaseFreeMemory)); }),
      hand_overs_(pool, capacity.hand_overs),
      shared_{log,
              std::move(deliver),
              limits,
              activity_,
              places_,
              hand_overs_,
              [this] { asio::post(strand_, [this, hold = activity_.Hold()] { Accept(); }); }},
      strand_(asio::make_strand(io)),
      acceptor_(strand_) {}

TcpServer::~TcpServer() { Stop(); }

base::Status TcpServer::Open(const std::string& address, const std::string& default_host) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return ListenError(address, "missing port in address");
  std::string host = address.substr(0, colon);
  std::string port = address.substr(colon + 1);
  if (host.empty()) host = default_host;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

  error_code error;
  tcp::resolver resolver(io_);
  auto found = resolver.resolve(host, port, tcp::resolver::passive | tcp::resolver::numeric_service, error);
  if (error) return ListenError(address, error.message());
  tcp::endpoint endpoint = found.begin()->endpoint();

  acceptor_.open(endpoint.protocol(), error);
  if (!error) acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (!error && !activity_.Join(listening_, [this] { asio::post(strand_, [this] { Close(); }); })) {
    error = asio::error::operation_aborted;
  }
  if (error) {
    error_code ignored;
    acceptor_.close(ignored);
    return ListenError(host + ":" + port, error.message());
  }
  asio::post(strand_, [this, hold = activity_.Hold()] { Accept(); });
  return base::Status::Ok();
}

// After opening with port 0 this is the port the system chose; 0 when the acceptor is not open.
int TcpServer::Port() const {
  error_code ignored;
  return acceptor_.local_endpoint(ignored).port();
}

void TcpServer::Stop() {
  hand_overs_.Stop();
  activity_.Stop();
}

// On the strand: a pending accept ends with operation_aborted.
void TcpServer::Close() {
  closed_ = true;
  waiting_.reset();
  error_code ignored;
  acceptor_.close(ignored);
  listening_.Leave();
}

// Also called when a connection has ended: while every place is busy handing
// a delivery over, the listener waits and the kernel's backlog holds the
// peers that connect.
void TcpServer::Accept() {
  if (closed_ || accepting_) return;
  if (waiting_) {
    if (!waiting_->Start()) return;
    waiting_.reset();
  }
  accepting_ = true;
  acceptor_.async_accept(asio::make_strand(io_),
                         [this, hold = activity_.Hold()](error_code error, tcp::socket connection) {
                           OnAccept(error, std::move(connection));
                         });
}

void TcpServer::OnAccept(error_code error, tcp::socket connection) {
  accepting_ = false;
  if (closed_ || error == asio::error::operation_aborted) return;
  if (error) {
    base::Status status = base::Status::Error(base::Code::kNetwork, "accept: " + error.message());
    shared_.log.Problem(status, {"Error accepting: ", status.text()});
  } else {
    auto started = std::make_shared<TcpConnection>(std::move(connection), shared_);
    if (!started->Start()) waiting_ = std::move(started);
  }
  Accept();
}

}  // namespace halvane::server
