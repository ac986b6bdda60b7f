#pragma once

#include <map>
#include <string>

#include "crs_transfer/crs_transfer.h"
#include "http/request.h"
#include "telephony/telephony.h"

namespace halvane::app {

// The endpoints, matched on the exact decoded path (letter case counts).
// Built once by the App; the handlers use the components passed, which
// outlive the table.
std::map<std::string, http::Handler> Routes(telephony::Telephony& telephony,
                                            crs_transfer::CrsTransfer& crs_transfer);

}  // namespace halvane::app
