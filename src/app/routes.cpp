#include "app/routes.h"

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

std::map<std::string, http::Handler> Routes(app_starter::AppStarter& app_starter) {
  // One line per endpoint: exact path, handler.
  return {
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
      {"/start-app", [&app_starter](const http::Request& q, http::Response& r) { app_starter.HandleStartApp(q, r); }},
      {"/bistro/version", [&app_starter](const http::Request& q, http::Response& r) { app_starter.HandleBistroVersion(q, r); }},
  };
}

}  // namespace halvane::app
