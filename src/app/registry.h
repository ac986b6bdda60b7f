#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "targets/error.h"

namespace halvane::websocket {
class Hub;
}
namespace halvane::amadeus_client {
class AmadeusClient;
using Starter = std::function<void(bool open)>;
}

namespace halvane::server {
class HttpServer;
}

namespace halvane::app {



// Transfer targets by lower-case key.
using Targets = std::map<std::string, std::unique_ptr<targets::Interface>>;

// Makes the hub of the browser channel and the registry of transfer targets,
// starts the hub task and hands the WebSocket upgrades of "/ws" on `server`
// to the hub. Called once at initialisation, right after New; it neither
// logs nor reads the configuration.
void InitTransfer(server::HttpServer& server, amadeus_client::Starter start_amadeus);

// The registry: "ostra", "shopholidays", "irisplus" and "amadeus", one
// instance each, never changed after it is made. Safe from any task.
const Targets& Registry();

// The one hub of the browser channel, its task running.
websocket::Hub& BrowserHub();

// The Amadeus target of the registry, which the TOMA query uses as well.
amadeus_client::AmadeusClient& AmadeusTarget();

}  // namespace halvane::app
