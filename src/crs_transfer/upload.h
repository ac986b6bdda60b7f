#pragma once

#include <cstdint>
#include <string>

#include "config/services.h"
#include "crs_transfer/crs_transfer_set.h"

namespace halvane::crs_transfer {

// Posts the file `directory` + `name` to the central archive ("/blackbox/upload"
// of the central services) with its owner (the agent id), its bare name and
// the directory's type in headers and its bytes, unchanged, as the body.
// True only when the archive answers 200. Every failure is logged, and all but
// a request that cannot be built are reported; the file is never changed.
bool UploadBlackbox(const config::Services& services, const std::string& directory, const std::string& name,
                    const CrsTransferDirectory& match, int32_t agent_id);

}  // namespace halvane::crs_transfer
