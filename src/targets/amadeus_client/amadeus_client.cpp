#include "targets/amadeus_client/amadeus_client.h"

#include <thread>
#include <utility>

#include "config/configuration.h"
#include "websocket/hub.h"

namespace halvane::amadeus_client {

AmadeusClient::AmadeusClient(websocket::Hub& hub, Starter start) : hub_(hub), start_(std::move(start)) {}

std::optional<targets::Error> AmadeusClient::Handle(const std::string&, const std::string& data) {
  if (hub_.Broadcast(data)) return std::nullopt;
  start_(config::Config().StartAmadeusOnDemand());
  // The wait is fixed: a page that connects early is served by the second broadcast.
  std::this_thread::sleep_for(kBridgeWait);
  if (hub_.Broadcast(data)) return std::nullopt;
  return targets::Error{404, "Unable to connect to local Amadeus bridge"};
}

}  // namespace halvane::amadeus_client
