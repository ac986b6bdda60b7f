#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "config/configuration.h"
#include "config/ini_file.h"

namespace halvane::config {

// Decodes the central default configuration into `values`: members matched
// by the record's JSON keys without regard to letter case (an exact match
// wins), "destinationPorts" merged into the map, null and unknown members
// ignored. A body that is not a JSON object changes nothing; a member of the
// wrong type is skipped and the others applied. Returns the first error.
base::Status DecodeDefaultConfig(std::string_view body, ConfigValues* values);

// Applies the keys of "amadeus" and "ports" that are present and valid;
// "tcpPort" and "httpsPort" only when "listening" is present too.
void ApplyIni(const IniFile& ini, ConfigValues* values);

}  // namespace halvane::config
