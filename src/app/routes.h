#pragma once

#include <map>
#include <string>

#include "app_starter/start_app.h"
#include "http/request.h"

namespace halvane::app {

// The endpoints, matched on the exact decoded path (letter case counts).
// `app_starter` serves its endpoints and must outlive the table.
std::map<std::string, http::Handler> Routes(app_starter::AppStarter& app_starter);

}  // namespace halvane::app
