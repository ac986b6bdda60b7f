#pragma once

#include <functional>
#include <string>
#include <vector>

#include "http/request.h"

namespace halvane::server {

// Where browser requests may come from. The HTTPS port is asked for at each
// check: the configuration may change it while the program runs.
struct OriginPolicy {
  std::string local_host;
  std::function<int()> https_port;
  std::string central_host;
  std::vector<std::string> allowed_origins;
};

// Whether a browser request may reach the endpoints. Refused: an Origin that
// is not allowed, and a request without Origin that says
// "Sec-Fetch-Site: cross-site". Allowed origins: "https://" local alias host
// ":" HTTPS port, "https://" central service host, and the allowed origins;
// compared without regard to letter case. Requests from programs (no Origin,
// no Sec-Fetch-Site) pass.
bool OriginAllowed(const OriginPolicy& policy, const http::Request& request);

}  // namespace halvane::server
