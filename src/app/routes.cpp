#include "app/routes.h"

#include "app_starter/bistro/bistro.h"
#include "app_starter/start_app.h"
#include "targets/amadeus_client/amadeus_client.h"
#include "targets/amadeus_client/bridge_page.h"
#include "targets/amadeus_client/toma_reader.h"
#include "app/handle.h"
#include "app/registry.h"
#include "app/router_endpoints.h"
#include "websocket/endpoints.h"

namespace halvane::app {

std::map<std::string, http::Handler> Routes(telephony::Telephony& telephony,
                                            crs_transfer::CrsTransfer& crs_transfer) {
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
      {"/init-phone", [&telephony](const http::Request& q, http::Response& r) { telephony.HandleInitPhone(q, r); }},
      {"/call", [&telephony](const http::Request& q, http::Response& r) { telephony.HandleCall(q, r); }},
      {"/crs-transfer", [&crs_transfer](const http::Request& q, http::Response& r) { crs_transfer.HandleCrsTransfer(q, r); }},
      {"/start-app", app_starter::HandleStartApp},
      {"/bistro/version", bistro::HandleVersion},
  };
}

}  // namespace halvane::app
