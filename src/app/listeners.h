#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "config/configuration.h"
#include "config/services.h"
#include "config/settings.h"
#include "server/certificate_expiry.h"
#include "server/certificate_watch.h"
#include "server/http_server.h"
#include "server/https_server.h"
#include "server/origin.h"
#include "server/tcp_server.h"

namespace halvane::app {

// The browser origins the HTTPS endpoint accepts: the local alias host with
// the configured HTTPS port (read at each request), the central service host
// and the allowed-origins setting.
server::OriginPolicy BrowserOrigins(const config::Settings& settings, const config::Configuration& configuration);

// Opens the TCP intake on the listen-address setting and the configured TCP
// port, deliveries going to the IRIS.plus or Ostra target, then writes its
// "[START]" line. When the port cannot be opened: an error report, "Error
// listening: " and the error on standard output, and the process ends with
// exit code 1.
std::unique_ptr<server::TcpServer> StartIntake(const config::Services& services, boost::asio::io_context& network);

// The TLS context built from the certificate and key settings. A key pair
// that cannot be built is reported and logged, and the context holds no
// certificate.
std::shared_ptr<server::TlsContextSlot> LoadTls(const config::Services& services);

// Opens the HTTPS listener on the listen-address setting and the configured
// HTTPS port, then writes its "[START]" line. A port that cannot be opened
// leaves the process without HTTPS, silently (null).
std::unique_ptr<server::HttpsServer> StartHttps(const config::Services& services, boost::asio::io_context& network,
                                                std::shared_ptr<const server::HttpServer> router,
                                                std::shared_ptr<const server::TlsContextSlot> tls);

// What keeps the endpoint's key pair current while the program runs.
struct CertificateCare {
  std::unique_ptr<server::CertificateWatch> watch;
  std::unique_ptr<server::CertificateExpiry> expiry;
};

// Starts watching the certificate and key files: a replaced pair that is
// valid for the local alias host name goes into `tls` for new connections.
// Then warns of the certificate in use, now and every day, when it ends
// within 30 days, has ended or is not valid for the local alias host name.
CertificateCare StartCertificateCare(const config::Services& services, boost::asio::io_context& network,
                                     std::shared_ptr<server::TlsContextSlot> tls);

}  // namespace halvane::app
