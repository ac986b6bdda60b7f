#include "server/https_server.h"

#include <chrono>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/strand.hpp>

#include "log/log.h"
#include "platform/free_memory.h"

namespace halvane::server {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {
// After a failed accept (out of descriptors, say) the loop pauses instead of spinning.
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};
// After a burst of connections has ended, the freed memory goes back to the
// system; checked now and then rather than on any connection's path.
constexpr std::chrono::seconds kBurstCheckInterval{5};
constexpr size_t kBurstConnections = 64;
}  // namespace

HttpsServer::HttpsServer(std::shared_ptr<const HttpServer> handler, std::unique_ptr<asio::ssl::context> tls,
                         Options options)
    : handler_(std::move(handler)),
      tls_(std::move(tls)),
      deadlines_(options.deadlines),
      limit_(options.max_connections),
      acceptor_(asio::make_strand(io_)),
      retry_(acceptor_.get_executor()),
      burst_check_(acceptor_.get_executor()) {}

HttpsServer::~HttpsServer() {
  io_.stop();
  for (std::thread& t : threads_) t.join();
}

base::Status HttpsServer::Listen(const std::string& address, int port) {
  boost::system::error_code ec;
  asio::ip::address ip = asio::ip::make_address(address, ec);
  if (ec) return base::Status::Error(base::Code::kListen, "listen: invalid address " + address + ": " + ec.message());
  tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
  std::string where = "listen tcp " + address + ":" + std::to_string(port) + ": ";
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    return base::Status::Error(base::Code::kListen, where + ec.message());
  }
  return base::Status::Ok();
}

int HttpsServer::Port() const {
  boost::system::error_code ec;
  return acceptor_.local_endpoint(ec).port();
}

void HttpsServer::Serve(unsigned io_threads) {
  doAccept();
  doCheckBurst();
  for (unsigned i = 0; i < io_threads; ++i) threads_.emplace_back([this] { io_.run(); });
}

void HttpsServer::doAccept() {
  acceptor_.async_accept(asio::make_strand(io_), [this](boost::system::error_code ec, tcp::socket socket) {
    onAccept(ec, std::move(socket));
  });
}

void HttpsServer::onAccept(boost::system::error_code ec, tcp::socket socket) {
  if (ec) {
    if (ec == asio::error::operation_aborted) return;
    log::send("https: accept error: " + ec.message() + "; retrying");
    retry_.expires_after(kAcceptRetryDelay);
    retry_.async_wait([this](boost::system::error_code wait_ec) {
      if (!wait_ec) doAccept();
    });
    return;
  }
  // Answers and channel frames are small and written whole: waiting to fill
  // a segment would only delay them until the peer's delayed ack.
  boost::system::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  std::make_shared<HttpsConnection>(std::move(socket), *tls_, handler_, pool_, limit_, deadlines_)->Run();
  doAccept();
}

void HttpsServer::doCheckBurst() {
  burst_check_.expires_after(kBurstCheckInterval);
  burst_check_.async_wait([this](boost::system::error_code ec) {
    if (ec) return;
    size_t peak = limit_.TakePeak();
    if (peak >= limit_.Count() + kBurstConnections) pool_.Post(platform::ReleaseFreeMemory);
    doCheckBurst();
  });
}

}  // namespace halvane::server
