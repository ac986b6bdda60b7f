#include "targets/amadeus_client/amadeus_client.h"

#include <thread>
#include <utility>

#include "websocket/hub.h"

namespace halvane::amadeus_client {

AmadeusClient::AmadeusClient(const config::Services& services, websocket::Hub& hub, Starter start,
                             std::chrono::milliseconds bridge_wait)
    : services_(services), hub_(hub), start_(std::move(start)), bridge_wait_(bridge_wait) {}

std::optional<targets::Error> AmadeusClient::Handle(const std::string&, const std::string& data) {
  if (hub_.Broadcast(data)) return std::nullopt;
  start_(services_.configuration.StartAmadeusOnDemand());
  // The wait is fixed: a page that connects early is served by the second broadcast.
  std::this_thread::sleep_for(bridge_wait_);
  if (hub_.Broadcast(data)) return std::nullopt;
  return targets::Error{base::Status::Error(base::Code::kNetwork, "Unable to connect to local Amadeus bridge"),
                        404};
}

}  // namespace halvane::amadeus_client
