#pragma once

#include <map>
#include <string>

#include "app/registry.h"
#include "config/services.h"
#include "http/request.h"

namespace halvane::app {

// The endpoints, matched on the exact decoded path (letter case counts).
// Filled once, read-only afterwards; the handlers use `services` and
// `transfer`, which outlive the table.
std::map<std::string, http::Handler> Routes(const config::Services& services, Transfer& transfer);

}  // namespace halvane::app
