#pragma once

#include "server/http-server/request/http_request.h"

namespace http_server {

// "/ping": the configuration's version as the body.
void HandlePing(const Request& request, Response& response);

// "/config": the configuration record as JSON. When encoding fails the error
// is reported and its text is the body; the status stays 200.
void HandleConfig(const Request& request, Response& response);

// "/login": stores the parsed form's first "token" value (an empty one too) as
// the sign-on token; 401 when the form has no "token". The token never
// reaches the log.
void HandleLogin(const Request& request, Response& response);

}  // namespace http_server
