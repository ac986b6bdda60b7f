#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/services.h"
#include "targets/target.h"

namespace halvane::websocket {
class Hub;
}

namespace halvane::amadeus_client {

// How long the target waits after having the bridge page opened.
constexpr std::chrono::seconds kBridgeWait{2};

// Opens the bridge page in the background; the flag asks the page to open Amadeus.
using Starter = std::function<void(bool open)>;

// The transfer target "amadeus": booking data travels as a broadcast on the
// browser channel to the bridge page. Safe for concurrent calls.
class AmadeusClient : public targets::Interface {
 public:
  // `bridge_wait` is kBridgeWait but in tests.
  AmadeusClient(const config::Services& services, websocket::Hub& hub, Starter start,
                std::chrono::milliseconds bridge_wait = kBridgeWait);

  // Broadcasts the data unchanged. When no page is connected it has the
  // bridge page opened (with the configuration's StartAmadeusOnDemand),
  // waits kBridgeWait and broadcasts once more; 404 "Unable to connect to
  // local Amadeus bridge" when still no page is connected. The token is not used.
  std::optional<targets::Error> Handle(const std::string& token, const std::string& data) override;

 private:
  const config::Services& services_;
  websocket::Hub& hub_;
  const Starter start_;
  const std::chrono::milliseconds bridge_wait_;
};

}  // namespace halvane::amadeus_client
