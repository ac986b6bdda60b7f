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

std::map<std::string, http::Handler> Routes(const config::Services& services, Transfer& transfer) {
  // One line per endpoint: exact path, handler.
  return {
      {"/ping", HandlePing},
      {"/config", HandleConfig},
      {"/login", HandleLogin},
      {"/ws", [&services](const http::Request& q, http::Response& r) { websocket::HandleWsWithoutUpgrade(services.log, q, r); }},
      {"/ws-transfer", [&transfer](const http::Request& q, http::Response& r) { websocket::HandleWsTransfer(transfer.BrowserHub(), q, r); }},
      {"/handle", [&services, &transfer](const http::Request& q, http::Response& r) { HandleTransfer(services, transfer.Registry(), q, r); }},
      {"/get-toma", [&transfer](const http::Request& q, http::Response& r) { transfer.Toma().HandleGetToma(q, r); }},
      {"/amadeus-bridge", [&services](const http::Request& q, http::Response& r) { amadeus_client::HandleAmadeusBridge(services, q, r); }},
      {"/init-phone", telephony::HandleInitPhone},
      {"/call", telephony::HandleCall},
      {"/crs-transfer", crs_transfer::HandleCrsTransfer},
      {"/start-app", app_starter::HandleStartApp},
      {"/bistro/version", bistro::HandleVersion},
  };
}

}  // namespace halvane::app
