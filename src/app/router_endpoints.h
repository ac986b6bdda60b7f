#pragma once

#include "config/services.h"
#include "http/request.h"

namespace halvane::app {

// "/ping": the configuration's version as the body.
void HandlePing(const config::Services& services, const http::Request& request, http::Response& response);

// "/config": the configuration record as JSON. When encoding fails the error
// is reported and its text is the body; the status stays 200.
void HandleConfig(const config::Services& services, const http::Request& request, http::Response& response);

// "/login": stores the parsed form's first "token" value (an empty one too) as
// the sign-on token; 401 when the form has no "token". The token never
// reaches the log.
void HandleLogin(const config::Services& services, const http::Request& request, http::Response& response);

}  // namespace halvane::app
