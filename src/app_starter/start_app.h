#pragma once

#include <string>

#include "base/status.h"
#include "http/request.h"

namespace halvane::app_starter {

// Starts the program named by `identifier` ("cosmo", "bistro", "amadeus",
// "galileo", "sabre-red", compared exactly) and returns its starter's
// result; any other identifier gives the error "unknown application". Logs
// the identifier, never the token.
base::Status Run(const std::string& identifier, const std::string& token);

// "/start-app": with the form keys "identifier" and "token" answers the
// fixed HTML page at once and runs the start in a task of its own; without
// either key answers 401 with an empty body and starts nothing.
void HandleStartApp(const http::Request& request, http::Response& response);

}  // namespace halvane::app_starter
