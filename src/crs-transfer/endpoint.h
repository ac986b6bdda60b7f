#pragma once

#include <cstdint>
#include <string>

#include "helper/status.h"
#include "server/http-server/request/http_request.h"

namespace crs_transfer {

// "/crs-transfer": sets up the watching of the CRS directories from the form
// values "agencyId" (the agent id) and "paths". 400 when either is missing or
// the agent id is no decimal 32-bit integer (then also reported and logged);
// otherwise 200 once the files already waiting have been handed over.
void HandleCrsTransfer(const http_server::Request& request, http_server::Response& response);

// A signed decimal 32-bit integer: optional sign, digits only.
helper::Status parseAgencyId(const std::string& text, int32_t* value);

}  // namespace crs_transfer
