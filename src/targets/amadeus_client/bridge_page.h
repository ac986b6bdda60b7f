#pragma once

#include <string>

#include "config/services.h"
#include "http/request.h"

namespace halvane::amadeus_client {

// The Amadeus bridge page: it loads the script library from its public
// delivery network (pinned by its digest) and the broker script from the
// central service host, which is told `https_port`. UTF-8.
std::string BridgePage(const std::string& central_host, int https_port);

// "/amadeus-bridge": 200 with the bridge page as text/html, built anew for
// the configured HTTPS port. The query is not read.
void HandleAmadeusBridge(const config::Services& services, const http::Request& request, http::Response& response);

}  // namespace halvane::amadeus_client
