#pragma once

#include <string>

#include "helper/status.h"
#include "server/http-server/request/http_request.h"

namespace app_starter {

// Starts the program named by `identifier` ("cosmo", "bistro", "amadeus",
// "galileo", "sabre-red", compared exactly) and returns its starter's
// result; any other identifier gives the error "unknown application". Logs
// the identifier, never the token.
helper::Status Run(const std::string& identifier, const std::string& token);

// "/start-app": with the form keys "identifier" and "token" answers the
// fixed HTML page at once and runs the start in a task of its own; without
// either key answers 401 with an empty body and starts nothing.
void HandleStartApp(const http_server::Request& request, http_server::Response& response);

}  // namespace app_starter
