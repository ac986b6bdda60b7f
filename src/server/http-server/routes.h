#pragma once

#include <map>
#include <string>

#include "server/http-server/request/http_request.h"

namespace http_server {

// The endpoints, matched on the exact decoded path (letter case counts).
// Filled once, read-only afterwards.
const std::map<std::string, Handler>& Routes();

}  // namespace http_server
