#pragma once

#include <map>
#include <string>

#include "http/request.h"

namespace halvane::app {

// The endpoints, matched on the exact decoded path (letter case counts).
// Filled once, read-only afterwards.
const std::map<std::string, http::Handler>& Routes();

}  // namespace halvane::app
