#pragma once

#include <map>
#include <memory>
#include <string>

#include "server/http-server/request/http_request.h"
#include "server/http-server/routes.h"
#include "server/http-server/upgrade.h"

namespace http_server {

// The request handler of the HTTPS endpoint: origin check, the four
// cross-origin headers, preflight answers and dispatch on the exact path.
// Safe for concurrent calls.
class HttpServer {
 public:
  // Dispatches on `routes`; the process's handler uses the route table.
  explicit HttpServer(std::map<std::string, Handler> routes = Routes()) : routes_(std::move(routes)) {}

  // Answers one request whose path, query and form are parsed. A refused
  // origin gets 403 with an empty body and reaches no handler; OPTIONS and
  // unknown paths get 200 with an empty body.
  void ServeHTTP(const Request& request, Response& response) const;

  // Whether ServeHTTP answers this request without blocking (refusals,
  // preflights, unknown paths and the router's own endpoints), so the caller
  // may run it on an I/O thread.
  bool AnswersInline(const Request& request) const;

  // Takes over WebSocket upgrades of "/ws". Set once before serving starts.
  void SetUpgradeHandler(UpgradeHandler handler) { upgrade_ = std::move(handler); }
  const UpgradeHandler& upgradeHandler() const { return upgrade_; }

 private:
  const std::map<std::string, Handler> routes_;
  UpgradeHandler upgrade_;
};

// Makes the process's one request handler. Called once at initialisation,
// before the log and the configuration exist: it neither logs nor reads the
// configuration.
std::shared_ptr<HttpServer> New();

}  // namespace http_server
