#include "app/routes.h"

#include "app_starter/bistro/bistro.h"
#include "app_starter/start_app.h"
#include "targets/amadeus_client/amadeus_client.h"
#include "targets/amadeus_client/bridge_page.h"
#include "targets/amadeus_client/toma_reader.h"
#include "crs_transfer/endpoint.h"
#include "app/handle.h"
#include "app/registry.h"
#include "app/router_endpoints.h"
#include "telephony/call.h"
#include "telephony/start.h"
#include "websocket/endpoints.h"

namespace halvane::app {

const std::map<std::string, http::Handler>& Routes() {
  // One line per endpoint: exact path, handler.
  static const std::map<std::string, http::Handler> routes = {
      {"/ping", HandlePing},
      {"/config", HandleConfig},
      {"/login", HandleLogin},
      {"/ws", websocket::HandleWsWithoutUpgrade},
      {"/ws-transfer", [](const http::Request& q, http::Response& r) { websocket::HandleWsTransfer(BrowserHub(), q, r); }},
      {"/handle", HandleTransfer},
      {"/get-toma", [](const http::Request& q, http::Response& r) { amadeus_client::HandleGetToma(AmadeusTarget().hub(), q, r); }},
      {"/amadeus-bridge", amadeus_client::HandleAmadeusBridge},
      {"/init-phone", telephony::HandleInitPhone},
      {"/call", telephony::HandleCall},
      {"/crs-transfer", crs_transfer::HandleCrsTransfer},
      {"/start-app", app_starter::HandleStartApp},
      {"/bistro/version", bistro::HandleVersion},
  };
  return routes;
}

}  // namespace halvane::app
