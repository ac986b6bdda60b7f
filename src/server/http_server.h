#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "http/request.h"
#include "server/origin.h"
#include "server/upgrade.h"

namespace halvane::server {

// The largest body of a route that takes booking data; a form never exceeds it.
inline constexpr uint64_t kMaxFormBody = 10 * 1024 * 1024;
// The largest body of the other routes, of unknown paths and of preflights:
// a few keys, a token, a phone number.
inline constexpr uint64_t kSmallBody = 64 * 1024;

// One endpoint. A handler that answers from memory runs on the I/O thread; the
// others may wait (outgoing requests, program starts) and run on the blocking pool.
struct Route {
  enum class Runs { kAtOnce, kMayBlock };
  // Not explicit, so that a table reads as path -> handler (or lambda) where a handler may block.
  template <typename Function>
  requires std::is_invocable_v<Function&, const http::Request&, http::Response&> Route(
      Function handler, Runs runs = Runs::kMayBlock, uint64_t max_body = kSmallBody)
      : handler(std::move(handler)), runs(runs), max_body(max_body) {}
  http::Handler handler;
  Runs runs;
  uint64_t max_body;
};

// What becomes of a request once its header is complete, before its body is read.
struct Admission {
  // 0 to go on; 403 (origin refused) or 413 (body too large) to answer at
  // once with an empty body and close without reading the body.
  int refusal = 0;
  // Whether Serve answers without blocking, so it may run on an I/O thread.
  bool at_once = true;
  // The largest body the request may carry.
  uint64_t max_body = kSmallBody;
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

  // Decides on a request whose method, target, path and headers are known,
  // and whose body, when it has one, declares `content_length` (none when
  // chunked): refused pages and bodies beyond the route's limit never cost
  // a read. Preflights and unknown paths take a small body and answer at once.
  Admission Admit(const http::Request& head, std::optional<uint64_t> content_length) const;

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
