#pragma once

#include <map>
#include <memory>
#include <string>

#include "http/request.h"
#include "server/origin.h"
#include "server/upgrade.h"

namespace halvane::server {

// The request handler of the HTTPS endpoint: origin check, the four
// cross-origin headers, preflight answers and dispatch on the exact path.
// Safe for concurrent calls.
class HttpServer {
 public:
  // Dispatches on `routes`, matched on the exact decoded path; browser
  // requests must come from an origin of `origins`.
  HttpServer(std::map<std::string, http::Handler> routes, OriginPolicy origins)
      : routes_(std::move(routes)), origins_(std::move(origins)) {}

  // Answers one request whose path, query and form are parsed. A refused
  // origin gets 403 with an empty body and reaches no handler; OPTIONS and
  // unknown paths get 200 with an empty body.
  void Serve(const http::Request& request, http::Response& response) const;

  // Whether Serve answers this request without blocking (refusals,
  // preflights, unknown paths and the router's own endpoints), so the caller
  // may run it on an I/O thread.
  bool AnswersInline(const http::Request& request) const;

  // Takes over WebSocket upgrades of "/ws". Set once before serving starts.
  void SetUpgradeHandler(UpgradeHandler handler) { upgrade_ = std::move(handler); }
  const UpgradeHandler& GetUpgradeHandler() const { return upgrade_; }

  // Whether the request's origin may reach the endpoints (see OriginAllowed).
  bool Allows(const http::Request& request) const { return OriginAllowed(origins_, request); }

 private:
  const std::map<std::string, http::Handler> routes_;
  const OriginPolicy origins_;
  UpgradeHandler upgrade_;
};

}  // namespace halvane::server
