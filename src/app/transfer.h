#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>

#include "config/services.h"
#include "targets/amadeus_client/toma_reader.h"
#include "targets/target.h"
#include "websocket/hub.h"

namespace halvane::amadeus_client {
class AmadeusClient;
}  // namespace halvane::amadeus_client

namespace halvane::server {
class HttpServer;
}

namespace halvane::app {

// Transfer targets by lower-case key.
using Targets = std::map<std::string, std::unique_ptr<targets::Interface>>;

// The hub of the browser channel, on a strand of `network`, and the registry of
// transfer targets: "ostra", "shopholidays", "irisplus" and "amadeus", one
// instance each, never changed after it is made. Safe from any task; it
// neither logs nor reads the configuration while it is made.
class Transfer {
 public:
  Transfer(const config::Services& services, boost::asio::io_context& network);

  // Hands the WebSocket upgrades of "/ws" on `server` to the hub.
  void ServeUpgrades(server::HttpServer& server);

  websocket::Hub& BrowserHub() { return hub_; }
  const Targets& Registry() const { return targets_; }
  amadeus_client::TomaReader& Toma() { return toma_; }

 private:
  websocket::Hub hub_;
  Targets targets_;
  amadeus_client::TomaReader toma_;
};

}  // namespace halvane::app
