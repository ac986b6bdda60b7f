#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"
#include "http/request.h"

namespace halvane::crs_transfer {

// "/crs-transfer": sets up the watching of the CRS directories from the form
// values "agencyId" (the agent id) and "paths". 400 when either is missing or
// the agent id is no decimal 32-bit integer (then also reported and logged);
// otherwise 200 once the files already waiting have been handed over.
void HandleCrsTransfer(const http::Request& request, http::Response& response);

// A signed decimal 32-bit integer: optional sign, digits only.
base::Status parseAgencyId(const std::string& text, int32_t* value);

}  // namespace halvane::crs_transfer
