#include "app/routes.h"

#include "app/handle.h"
#include "app/router_endpoints.h"
#include "app/transfer.h"
#include "targets/amadeus_client/amadeus_client.h"
#include "targets/amadeus_client/bridge_page.h"
#include "targets/amadeus_client/toma_reader.h"
#include "websocket/endpoints.h"

namespace halvane::app {

server::Routes Routes(const Endpoints& endpoints) {
  const config::Services& services = endpoints.services;
  app_starter::AppStarter& app_starter = endpoints.app_starter;
  telephony::Telephony& telephony = endpoints.telephony;
  crs_transfer::CrsTransfer& crs_transfer = endpoints.crs_transfer;
  Transfer& transfer = endpoints.transfer;
  const StatusPage& status_page = endpoints.status_page;
  // The router's own endpoints answer from memory; every other handler may block.
  constexpr auto kAtOnce = server::Route::Runs::kAtOnce;
  constexpr auto kMayBlock = server::Route::Runs::kMayBlock;
  // Booking data and broadcast payloads come as forms of up to this; the
  // other endpoints take a few short values.
  constexpr uint64_t kData = server::kMaxFormBody;
  // One line per endpoint: exact path, handler (, where it runs, its largest body).
  return {
      {"/ping", {[&services](const http::Request& q, http::Response& r) { HandlePing(services, q, r); }, kAtOnce}},
      {"/config",
       {[&services](const http::Request& q, http::Response& r) { HandleConfig(services, q, r); }, kAtOnce}},
      {"/login",
       {[&services](const http::Request& q, http::Response& r) { HandleLogin(services, q, r); }, kAtOnce}},
      // Reads the hosts file.
      {"/status", [&status_page](const http::Request& q, http::Response& r) { status_page.Handle(q, r); }},
      {"/ws", [&services](const http::Request& q,
                          http::Response& r) { websocket::HandleWsWithoutUpgrade(services.log, q, r); }},
      {"/ws-transfer",
       {[&transfer](const http::Request& q, http::Response& r) {
          websocket::HandleWsTransfer(transfer.BrowserHub(), q, r);
        },
        kMayBlock, kData}},
      {"/handle",
       {[&services, &transfer](const http::Request& q, http::Response& r) {
          HandleTransfer(services, transfer.Registry(), q, r);
        },
        kMayBlock, kData}},
      {"/get-toma",
       [&transfer](const http::Request& q, http::Response& r) { transfer.Toma().HandleGetToma(q, r); }},
      {"/amadeus-bridge", [&services](const http::Request& q,
                                      http::Response& r) { amadeus_client::HandleAmadeusBridge(services, q, r); }},
      {"/init-phone",
       [&telephony](const http::Request& q, http::Response& r) { telephony.HandleInitPhone(q, r); }},
      {"/call", [&telephony](const http::Request& q, http::Response& r) { telephony.HandleCall(q, r); }},
      {"/crs-transfer",
       [&crs_transfer](const http::Request& q, http::Response& r) { crs_transfer.HandleCrsTransfer(q, r); }},
      {"/start-app",
       [&app_starter](const http::Request& q, http::Response& r) { app_starter.HandleStartApp(q, r); }},
      {"/bistro/version",
       [&app_starter](const http::Request& q, http::Response& r) { app_starter.HandleBistroVersion(q, r); }},
  };
}

}  // namespace halvane::app
