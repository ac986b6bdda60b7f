#include "server/server.h"

#include <algorithm>
#include <string>
#include <thread>

#include "config/configuration.h"
#include "config/settings.h"
#include "logger/error_report.h"
#include "logger/log.h"
#include "platform/descriptor_limit.h"
#include "server/http-server/https_server.h"
#include "server/http-server/tls_context.h"
#include "server/tcp-server/tcp_server.h"

namespace server {

namespace {

std::shared_ptr<http_server::HttpServer> handler_;
// The listener serves until the process ends; it is never closed.
http_server::HttpsServer* https_ = nullptr;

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
  helper::Status status;
  auto tls = http_server::NewTlsContext(settings.tls_cert_file, settings.tls_key_file, &status);
  if (!status.ok()) {
    report::CaptureError(status);
    logger::Warning({status.text()});
  }
  http_server::HttpsServer::Options options;
  options.max_connections = maxConnections();
  auto https = std::make_unique<http_server::HttpsServer>(handler_, std::move(tls), options);
  if (https->Listen(settings.listen_address, port).ok()) {
    https->Serve(ioThreads());
    https_ = https.release();
  }
}

}  // namespace

void Init() { handler_ = http_server::New(); }

http_server::HttpServer& Handler() { return *handler_; }

void Start() {
  config::Config().LoadDefaultConfig();

  // Listen never returns: the intake lives on its own thread until the process ends.
  int tcp_port = config::Config().TcpPort();
  std::thread([tcp_port] {
    tcp_server::TcpServer intake;
    intake.Listen(":" + std::to_string(tcp_port));
  }).detach();
  logger::Info({"[START] tcp listener", std::to_string(tcp_port)});

  int https_port = config::Config().HTTPSPort();
  startHttps(https_port);
  logger::Info({"[START] https listener", std::to_string(https_port)});
}

}  // namespace server
