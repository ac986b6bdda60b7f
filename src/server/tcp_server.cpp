/*
 * Opens one listening socket and accepts connections on it, passing each to serveConnection
 * together with the shared delivery_. Open has to succeed before Run; Listen does both and ends
 * the process when Open fails. doAccept starts the next accept from its own completion handler, so
 * one accept is pending at a time and io_ keeps having work until Stop.
 */
#include "server/tcp_server.h"

#include <cstdio>

#include <boost/asio/error.hpp>

#include "config/settings.h"
#include "report/error_report.h"
#include "log/log.h"
#include "platform/tray.h"
#include "server/tcp_connection.h"

namespace halvane::server {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

base::Status listenError(const std::string& address, const std::string& text) {
  return base::Status::Error(base::Code::kTcp, "listen tcp " + address + ": " + text);
}

}  // namespace

Limits SettingsLimits() {
  const config::Settings& settings = config::GetSettings();
  return Limits{settings.tcp_max_delivery_bytes, std::chrono::seconds(settings.tcp_idle_timeout_seconds)};
}

TcpServer::TcpServer(std::string token, Targets targets, Limits limits)
    : delivery_(std::make_shared<const Delivery>(Delivery{std::move(token), std::move(targets), limits})),
      acceptor_(io_) {}

TcpServer::~TcpServer() = default;

void TcpServer::Listen(const std::string& address) {
  base::Status status = Open(address);
  if (!status.ok()) {
    report::CaptureError(status);
    std::fputs(("Error listening: " + status.text() + "\n").c_str(), stdout);
    std::fflush(stdout);
    platform::ExitProcess(1);
  }
  Run();
}

base::Status TcpServer::Open(const std::string& address) {
  // The last colon splits, so "[::1]:8080" gives the host "[::1]" and the port "8080"; the
  // brackets come off below.
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return listenError(address, "missing port in address");
  std::string host = address.substr(0, colon);
  std::string port = address.substr(colon + 1);
  // Comes before the bracket check, so a bracketed address from the setting is unwrapped too.
  if (host.empty()) host = config::GetSettings().listen_address;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);

  error_code error;
  tcp::resolver resolver(io_);
  // numeric_service refuses service names such as "http". Of the endpoints found, the first is
  // used.
  auto found = resolver.resolve(host, port, tcp::resolver::passive | tcp::resolver::numeric_service, error);
  if (error) return listenError(address, error.message());
  tcp::endpoint endpoint = found.begin()->endpoint();

  // Each step runs only when the one before succeeded, so `error` keeps the first failure for the
  // message.
  acceptor_.open(endpoint.protocol(), error);
  if (!error) acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
  if (!error) acceptor_.bind(endpoint, error);
  if (!error) acceptor_.listen(asio::socket_base::max_listen_connections, error);
  if (error) {
    error_code ignored;
    acceptor_.close(ignored);
    return listenError(host + ":" + port, error.message());
  }
  return base::Status::Ok();
}

// After opening with port 0 this is the port the system chose; 0 when the acceptor is not open.
int TcpServer::Port() const {
  error_code ignored;
  return acceptor_.local_endpoint(ignored).port();
}

void TcpServer::Run() {
  // Must come before run, which returns at once when there is no work.
  doAccept();
  io_.run();
}

void TcpServer::Stop() { io_.stop(); }

void TcpServer::doAccept() {
  acceptor_.async_accept([this](error_code error, tcp::socket connection) {
    if (error == asio::error::operation_aborted) return;
    if (error) {
      base::Status status = base::Status::Error(base::Code::kTcp, "accept: " + error.message());
      report::CaptureError(status);
      log::Warning({"Error accepting: ", status.text()});
    } else {
      Handle(std::move(connection));
    }
    // Reached after a failed accept too, so one failure does not end the intake.
    doAccept();
  });
}

void TcpServer::Handle(tcp::socket connection) { serveConnection(std::move(connection), delivery_); }

}  // namespace halvane::server
