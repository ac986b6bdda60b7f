#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "config/configuration.h"
#include "config/services.h"
#include "config/settings.h"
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

// Opens the HTTPS listener on the listen-address setting and the configured
// HTTPS port, then writes its "[START]" line. A key pair that cannot be built
// is reported and logged and the listener opens without a certificate; a
// port that cannot be opened leaves the process without HTTPS, silently
// (null).
std::unique_ptr<server::HttpsServer> StartHttps(const config::Services& services, boost::asio::io_context& network,
                                                std::shared_ptr<const server::HttpServer> router);

}  // namespace halvane::app
