#pragma once

#include <map>
#include <memory>
#include <string>

#include "log/log.h"
#include "net/http_client.h"

#include "app/routes.h"
#include "http/request.h"
#include "server/http_server.h"

namespace halvane::app {

// Makes the one HTTPS request handler (New of http-server). Called once at
// initialisation, before the log and the configuration exist.
void Init(std::map<std::string, http::Handler> routes);

// The request handler made by Init.
server::HttpServer& Handler();

// The endpoint start-up, run as a task of its own: completes the
// configuration (central document, ini file, port files), then opens the TCP
// intake and the HTTPS listener on the listen-address setting, each followed
// by its "[START]" line. A key pair that cannot be built is reported and
// logged and the listener opens without a certificate; a port that cannot be
// opened leaves the process without HTTPS, silently. The listeners outlive
// the call.
void Start(const net::HttpClient& http, log::Log& log);

}  // namespace halvane::app
