/*
 * Opens the program's listeners and sets up what they need: the origin policy, the TCP intake, the
 * TLS context, the HTTPS server and the care of its certificate. App calls LoadTls before
 * StartHttps and StartCertificateCare, because both work on the slot it returns. The two listeners
 * treat failure differently: without the intake the program ends, while without HTTPS it goes on.
 */
#include "app/listeners.h"

#include <cstdio>
#include <string>

#include "app/intake.h"
#include "platform/tray.h"
#include "server/tls_context.h"

namespace halvane::app {

// The port is given as a function because App builds this policy before the configuration is
// loaded; a number taken now could be outdated. `configuration` must outlive the policy.
server::OriginPolicy BrowserOrigins(const config::Settings& settings, const config::Configuration& configuration) {
  return server::OriginPolicy{settings.local_host, [&configuration] { return configuration.HttpsPort(); },
                              settings.central_host, settings.allowed_origins};
}

std::unique_ptr<server::TcpServer> StartIntake(const config::Services& services,
                                               boost::asio::io_context& network) {
  const config::Settings& settings = services.settings;
  server::Limits limits{settings.tcp_max_delivery_bytes, std::chrono::seconds(settings.tcp_idle_timeout_seconds)};
  // Holds references to the log and the configuration, and its own copy of the target makers. The
  // configuration is passed on whole so that the token is read at each delivery.
  auto deliver = [&log = services.log, &configuration = services.configuration,
                  targets = DefaultIntakeTargets(services)](const std::string& text) {
    HandOverDelivery(log, configuration, targets, text);
  };
  auto intake = std::make_unique<server::TcpServer>(network, services.blocking, services.log, deliver, limits);
  int tcp_port = services.configuration.TcpPort();
  base::Status status = intake->Open(":" + std::to_string(tcp_port), settings.listen_address);
  // Reported, printed and then fatal. The output is flushed first, so that the line is not left in
  // the buffer when the process ends.
  if (!status.ok()) {
    services.reporter.CaptureError(status);
    std::fputs(("Error listening: " + status.text() + "\n").c_str(), stdout);
    std::fflush(stdout);
    platform::ExitProcess(1);
  }
  services.log.Info({"[START] tcp listener", std::to_string(tcp_port)});
  return intake;
}

// Returns a slot even when loading fails; the problem is only logged here, and the caller gets no
// status.
std::shared_ptr<server::TlsContextSlot> LoadTls(const config::Services& services) {
  base::Status status;
  auto tls = server::MakeTlsContext(services.settings.tls_cert_file, services.settings.tls_key_file, &status);
  if (!status.ok()) services.log.Problem(status, {status.text()});
  return std::make_shared<server::TlsContextSlot>(std::move(tls));
}

std::unique_ptr<server::HttpsServer> StartHttps(const config::Services& services, boost::asio::io_context& network,
                                                std::shared_ptr<const server::HttpServer> router,
                                                std::shared_ptr<const server::TlsContextSlot> tls) {
  const config::Settings& settings = services.settings;
  int https_port = services.configuration.HttpsPort();
  auto https = std::make_unique<server::HttpsServer>(network, services.blocking, services.log, std::move(router),
                                                     std::move(tls));
  // A null result tells the caller that nothing listens; App then starts no certificate care.
  if (!https->Listen(settings.listen_address, https_port).ok()) https.reset();
  services.log.Info({"[START] https listener", std::to_string(https_port)});
  return https;
}

CertificateCare StartCertificateCare(const config::Services& services, boost::asio::io_context& network,
                                     std::shared_ptr<server::TlsContextSlot> tls) {
  const config::Settings& settings = services.settings;
  CertificateCare care;
  // The watch gets a copy of `tls` and the expiry check below takes the last one by move, so both
  // share one slot. The order matters: moving it here would leave the expiry check with null.
  care.watch = std::make_unique<server::CertificateWatch>(network, services.blocking, services.log, tls,
                                                          server::CertificateFiles{settings.tls_cert_file,
                                                                                   settings.tls_key_file,
                                                                                   settings.local_host});
  care.watch->Start();
  care.expiry =
      std::make_unique<server::CertificateExpiry>(network, services.log, std::move(tls), settings.local_host);
  care.expiry->Start();
  return care;
}

}  // namespace halvane::app
