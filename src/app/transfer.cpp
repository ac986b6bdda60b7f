#include "app/transfer.h"

#include <utility>

#include "app_starter/amadeus/amadeus.h"
#include "server/http_server.h"
#include "targets/amadeus_client/amadeus_client.h"
#include "targets/irisplus_client/irisplus_client.h"
#include "targets/ostra_client/ostra_client.h"
#include "targets/shopholidays_client/shopholidays_client.h"
#include "websocket/client.h"

namespace halvane::app {

Transfer::Transfer(const config::Services& services, boost::asio::io_context& network)
    : hub_(services, network.get_executor()), toma_(services, network, hub_) {
  // The starter always answers ok at once; its browser task logs its own failures.
  auto start_bridge = [&services](bool open) { static_cast<void>(amadeus::Start(services, open)); };
  // One line per target: key, instance.
  targets_.emplace("ostra", std::make_unique<ostra_client::OstraClient>(services));
  targets_.emplace("shopholidays", std::make_unique<shopholidays_client::ShopholidaysClient>(services));
  targets_.emplace("irisplus", std::make_unique<irisplus_client::IrisPlusClient>(services));
  targets_.emplace("amadeus", std::make_unique<amadeus_client::AmadeusClient>(services, hub_, start_bridge));
}

void Transfer::ServeUpgrades(server::HttpServer& server) {
  server.SetUpgradeHandler(
      [this](server::TlsStream&& stream, server::UpgradeRequest&& request, server::PagePlace&& place) {
        websocket::ServeWs(hub_, std::move(stream), std::move(request), std::move(place));
      });
}

}  // namespace halvane::app
