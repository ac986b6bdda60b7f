#pragma once

#include "http/request.h"

namespace halvane::server {

// Whether a browser request may reach the endpoints. Refused: an Origin that
// is not allowed, and a request without Origin that says
// "Sec-Fetch-Site: cross-site". Allowed origins: "https://" local alias host
// ":" HTTPS port, "https://" central service host, and the allowed-origins
// setting; compared without regard to letter case. Requests from programs
// (no Origin, no Sec-Fetch-Site) pass.
bool OriginAllowed(const http::Request& request);

}  // namespace halvane::server
