#pragma once

#include <map>
#include <string>

#include "base/status.h"

namespace halvane::platform {

// The text values (REG_SZ and REG_EXPAND_SZ, unexpanded) of the machine key
// HKEY_LOCAL_MACHINE\<key> in the 64-bit view, by value name in lower case,
// since the registry ignores the letter case of names. Values of other types
// are left out. A key that does not exist gives no values and no error. On
// POSIX there is no registry: always no values.
base::Status ReadMachineTexts(const std::string& key, std::map<std::string, std::string>* values);

}  // namespace halvane::platform
