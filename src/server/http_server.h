#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "http/request.h"
#include "server/origin.h"
#include "server/upgrade.h"

namespace halvane::server {

// One endpoint. A handler that answers from memory runs on the I/O thread; the
// others may wait (outgoing requests, program starts) and run on the blocking pool.
struct Route {
  enum class Runs { kAtOnce, kMayBlock };
  // Not explicit, so that a table reads as path -> handler (or lambda) where a handler may block.
  template <typename Function>
  requires std::is_invocable_v<Function&, const http::Request&, http::Response&> Route(Function handler,
                                                                                       Runs runs = Runs::kMayBlock)
      : handler(std::move(handler)), runs(runs) {}
  http::Handler handler;
  Runs runs;
};
using Routes = std::unordered_map<std::string, Route>;

// The request handler of the HTTPS endpoint: origin check, the four
// cross-origin headers, preflight answers and dispatch on the exact path.
// Safe for concurrent calls.
class HttpServer {
 public:
  // Dispatches on `routes`, matched on the exact decoded path; browser
  // requests must come from an origin of `origins`.
  HttpServer(Routes routes, OriginPolicy origins) : routes_(std::move(routes)), origins_(std::move(origins)) {}

  // Answers one request whose path, query and form are parsed. A refused
  // origin gets 403 with an empty body and reaches no handler; OPTIONS and
  // unknown paths get 200 with an empty body. `response` is filled whole:
  // one that holds an earlier answer keeps only its room for the next.
  void Serve(const http::Request& request, http::Response& response) const;

  // Whether Serve answers this request without blocking (refusals,
  // preflights, unknown paths and routes that run at once), so the caller
  // may run it on an I/O thread.
  bool AnswersInline(const http::Request& request) const;

  // Takes over WebSocket upgrades of "/ws". Set once before serving starts.
  void SetUpgradeHandler(UpgradeHandler handler) { upgrade_ = std::move(handler); }
  const UpgradeHandler& GetUpgradeHandler() const { return upgrade_; }

  // Whether the request's origin may reach the endpoints (see OriginAllowed).
  bool Allows(const http::Request& request) const { return OriginAllowed(origins_, request); }

 private:
  const Routes routes_;
  const OriginPolicy origins_;
  UpgradeHandler upgrade_;
};

}  // namespace halvane::server
