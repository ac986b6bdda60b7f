#pragma once

#include <memory>

#include "log/log.h"
#include "net/http_client.h"

#include "app/registry.h"
#include "config/services.h"
#include "server/http_server.h"
#include "server/tcp_server.h"

namespace halvane::app {

// Makes the one HTTPS request handler (New of http-server). Called once at
// initialisation, before the log and the configuration exist.
void Init(const config::Services& services, Transfer& transfer);

// The request handler made by Init.
server::HttpServer& Handler();

// The endpoint start-up, run as a task of its own: completes the
// configuration (central document, ini file, port files), then opens the TCP
// intake and the HTTPS listener on the listen-address setting, each followed
// by its "[START]" line. A key pair that cannot be built is reported and
// logged and the listener opens without a certificate; a port that cannot be
// opened leaves the process without HTTPS, silently. The listeners outlive
// the call.
// `intake_targets` are the targets of the TCP intake.
void Start(const net::HttpClient& http, log::Log& log, server::Targets intake_targets);

}  // namespace halvane::app
