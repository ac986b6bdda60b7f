#include "server/https_server.h"

#include <chrono>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>

#include "platform/free_memory.h"

namespace halvane::server {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {
// After a failed accept (out of descriptors, say) the loop pauses instead of spinning.
constexpr std::chrono::milliseconds kAcceptRetryDelay{100};
// After a burst of connections has ended, the freed memory goes back to the
// system: at once when the last one closes, or, while others stay open, at
// the next check after 64 have gone. A page opens a handful; 32 is a load.
constexpr std::chrono::seconds kBurstCheckInterval{5};
constexpr size_t kBurstConnections = 64;
constexpr size_t kDrainedBurstConnections = 32;

// Giving memory back may take a while; without a thread for it, it waits for the next burst.
void ReleaseFreeMemory(base::BlockingPool& pool) { static_cast<void>(pool.Post(platform::ReleaseFreeMemory)); }

}  // namespace

HttpsServer::HttpsServer(asio::io_context& io, base::BlockingPool& pool, log::Log& log,
                         std::shared_ptr<const HttpServer> handler, std::shared_ptr<const TlsContextSlot> tls,
                         Options options)
    : io_(io),
      handler_(std::move(handler)),
      tls_(std::move(tls)),
      limit_(std::make_shared<ConnectionLimit>(options.max_connections, kDrainedBurstConnections,
                                               [&pool] { ReleaseFreeMemory(pool); })),
      shared_{*tls_, *handler_, pool, limit_, options.deadlines, log, activity_},
      strand_(asio::make_strand(io)),
      acceptor_(strand_),
      retry_(strand_),
      burst_check_(strand_) {}

HttpsServer::~HttpsServer() { Stop(); }

base::Status HttpsServer::Listen(const std::string& address, int port) {
  boost::system::error_code ec;
  asio::ip::address ip = asio::ip::make_address(address, ec);
  if (ec)
    return base::Status::Error(base::Code::kInvalidInput,
                               "listen: invalid address " + address + ": " + ec.message());
  tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
  std::string where = "listen tcp " + address + ":" + std::to_string(port) + ": ";
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    return base::Status::Error(base::Code::kNetwork, where + ec.message());
  }
  if (!activity_.Join(listening_, [this] { asio::post(strand_, [this] { Close(); }); })) {
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    return base::Status::Error(base::Code::kNetwork, where + "stopped");
  }
  asio::post(strand_, [this, hold = activity_.Hold()] {
    Accept();
    CheckBurst();
  });
  return base::Status::Ok();
}

int HttpsServer::Port() const {
  boost::system::error_code ec;
  return acceptor_.local_endpoint(ec).port();
}

void HttpsServer::Stop() { activity_.Stop(); }

// On the strand: what is still pending ends with operation_aborted.
void HttpsServer::Close() {
  closed_ = true;
  boost::system::error_code ignored;
  acceptor_.close(ignored);
  retry_.cancel();
  burst_check_.cancel();
  listening_.Leave();
}

void HttpsServer::Accept() {
  if (closed_) return;
  acceptor_.async_accept(asio::make_strand(io_), peer_,
                         [this, hold = activity_.Hold()](boost::system::error_code ec, tcp::socket socket) {
                           OnAccept(ec, std::move(socket));
                         });
}

void HttpsServer::OnAccept(boost::system::error_code ec, tcp::socket socket) {
  if (closed_) return;
  if (ec) {
    if (ec == asio::error::operation_aborted) return;
    // Out of descriptors, a failed accept repeats ten times a second.
    shared_.log.SendFromPeer("https: accept error", "https: accept error: " + ec.message() + "; retrying");
    retry_.expires_after(kAcceptRetryDelay);
    retry_.async_wait([this, hold = activity_.Hold()](boost::system::error_code wait_ec) {
      if (!wait_ec) Accept();
    });
    return;
  }
  // Answers and channel frames are small and written whole: waiting to fill
  // a segment would only delay them until the peer's delayed ack.
  boost::system::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  std::make_shared<HttpsConnection>(std::move(socket), peer_, shared_)->Run();
  Accept();
}

void HttpsServer::CheckBurst() {
  if (closed_) return;
  burst_check_.expires_after(kBurstCheckInterval);
  burst_check_.async_wait([this, hold = activity_.Hold()](boost::system::error_code ec) {
    if (ec || closed_) return;
    size_t peak = limit_->TakePeak();
    if (peak >= limit_->Count() + kBurstConnections) ReleaseFreeMemory(shared_.pool);
    CheckBurst();
  });
}

}  // namespace halvane::server
