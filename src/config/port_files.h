#pragma once

#include "config/configuration.h"

namespace halvane::config {

// Writes the partner port files from the record: "sabreholidays_port.ini"
// (the "shopHolidays" port) and "brelvikostra_port.ini" (the TCP port) in
// APPDATA/TravelTainment/BistroPortal, which is never created, and
// "brelvikostra_port.ini" in APPDATA/CruiseCompass, which is. Each file holds
// the decimal digits only and is replaced atomically. Failures are logged as
// warnings (the CruiseCompass ones also reported) and never stop the caller.
void WriteFiles(const Configuration& config, log::Log& log);

}  // namespace halvane::config
