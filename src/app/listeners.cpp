#include "app/listeners.h"

#include <algorithm>
#include <string>
#include <thread>

#include "config/configuration.h"
#include "config/settings.h"
#include "report/error_report.h"
#include "log/log.h"
#include "platform/descriptor_limit.h"
#include "app/routes.h"
#include "server/https_server.h"
#include "server/tls_context.h"
#include "server/tcp_server.h"

namespace halvane::app {

namespace {

std::shared_ptr<server::HttpServer> handler_;
// The listener serves until the process ends; it is never closed.
server::HttpsServer* https_ = nullptr;

unsigned ioThreads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 8u); }

// Descriptors kept free of HTTPS connections: the log, outgoing requests,
// the TCP intake, files, WebSocket pages and the pages' own connections.
constexpr size_t kDescriptorReserve = 256;

size_t maxConnections() {
  size_t limit = platform::DescriptorLimit();
  return limit > 2 * kDescriptorReserve ? limit - kDescriptorReserve : limit / 2;
}

void startHttps(int port) {
  const config::Settings& settings = config::GetSettings();
  base::Status status;
  auto tls = server::NewTlsContext(settings.tls_cert_file, settings.tls_key_file, &status);
  if (!status.ok()) {
    report::CaptureError(status);
    log::Warning({status.text()});
  }
  server::HttpsServer::Options options;
  options.max_connections = maxConnections();
  auto https = std::make_unique<server::HttpsServer>(handler_, std::move(tls), options);
  if (https->Listen(settings.listen_address, port).ok()) {
    https->Serve(ioThreads());
    https_ = https.release();
  }
}

}  // namespace

void Init(const config::Services& services, Transfer& transfer) {
  handler_ = std::make_shared<server::HttpServer>(Routes(services, transfer));
}

server::HttpServer& Handler() { return *handler_; }

void Start(const net::HttpClient& http, log::Log& log, server::Targets intake_targets) {
  config::Config().LoadDefaultConfig(http, log);

  // Listen never returns: the intake lives on its own thread until the process ends.
  int tcp_port = config::Config().TcpPort();
  std::thread([tcp_port, intake_targets = std::move(intake_targets)]() mutable {
    server::TcpServer intake("", std::move(intake_targets));
    intake.Listen(":" + std::to_string(tcp_port));
  }).detach();
  log::Info({"[START] tcp listener", std::to_string(tcp_port)});

  int https_port = config::Config().HttpsPort();
  startHttps(https_port);
  log::Info({"[START] https listener", std::to_string(https_port)});
}

}  // namespace halvane::app
