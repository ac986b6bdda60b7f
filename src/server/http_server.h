#pragma once

#include <map>
#include <memory>
#include <string>

#include "http/request.h"
#include "server/upgrade.h"

namespace halvane::server {

// The request handler of the HTTPS endpoint: origin check, the four
// cross-origin headers, preflight answers and dispatch on the exact path.
// Safe for concurrent calls.
class HttpServer {
 public:
  // Dispatches on `routes`, matched on the exact decoded path.
  explicit HttpServer(std::map<std::string, http::Handler> routes) : routes_(std::move(routes)) {}

  // Answers one request whose path, query and form are parsed. A refused
  // origin gets 403 with an empty body and reaches no handler; OPTIONS and
  // unknown paths get 200 with an empty body.
  void ServeHTTP(const http::Request& request, http::Response& response) const;

  // Whether ServeHTTP answers this request without blocking (refusals,
  // preflights, unknown paths and the router's own endpoints), so the caller
  // may run it on an I/O thread.
  bool AnswersInline(const http::Request& request) const;

  // Takes over WebSocket upgrades of "/ws". Set once before serving starts.
  void SetUpgradeHandler(UpgradeHandler handler) { upgrade_ = std::move(handler); }
  const UpgradeHandler& upgradeHandler() const { return upgrade_; }

 private:
  const std::map<std::string, http::Handler> routes_;
  UpgradeHandler upgrade_;
};

}  // namespace halvane::server
