/*
 * Binds each endpoint path to the function that answers it. Most handlers fit the common signature
 * directly; two need a hub as well, so a lambda fetches it on each request rather than when the
 * table is built.
 */
#include "server/http-server/routes.h"

#include "app-starter/bistro/bistro.h"
#include "app-starter/start_app.h"
#include "client/amadeus-client/amadeus_client.h"
#include "client/amadeus-client/bridge_page.h"
#include "client/amadeus-client/toma_reader.h"
#include "crs-transfer/endpoint.h"
#include "server/http-server/handle.h"
#include "server/http-server/registry.h"
#include "server/http-server/router_endpoints.h"
#include "telephony/call.h"
#include "telephony/start.h"
#include "websocket/endpoints.h"

namespace http_server {

// The table is built on the first call, which C++ makes safe between threads, and the returned
// reference stays valid until the program exits. A path listed twice still compiles, but only one
// entry is kept.
const std::map<std::string, Handler>& Routes() {
  // One line per endpoint: exact path, handler.
  static const std::map<std::string, Handler> routes = {
      {"/ping", HandlePing},
      {"/config", HandleConfig},
      {"/login", HandleLogin},
      {"/ws", websocket::HandleWsWithoutUpgrade},
      {"/ws-transfer", [](const Request& q, Response& r) { websocket::HandleWsTransfer(BrowserHub(), q, r); }},
      {"/handle", HandleTransfer},
      {"/get-toma", [](const Request& q, Response& r) { amadeus_client::HandleGetToma(AmadeusTarget().hub(), q, r); }},
      {"/amadeus-bridge", amadeus_client::HandleAmadeusBridge},
      {"/init-phone", telephony::HandleInitPhone},
      {"/call", telephony::HandleCall},
      {"/crs-transfer", crs_transfer::HandleCrsTransfer},
      {"/start-app", app_starter::HandleStartApp},
      {"/bistro/version", bistro::HandleVersion},
  };
  return routes;
}

}  // namespace http_server
