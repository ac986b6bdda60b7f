#pragma once

#include <functional>
#include <optional>
#include <string>

namespace halvane::platform {

// Looks up one variable; nullopt when it is not set.
using LookUpVariable = std::function<std::optional<std::string>(const std::string& name)>;

// Replaces $NAME and ${NAME} and, when `percent_names` is set (Windows),
// %NAME% by what `look_up` gives; unknown names become empty. A "$" or "%"
// that starts no reference stays as it is, and so does "%%".
std::string ExpandReferences(const std::string& text, bool percent_names, const LookUpVariable& look_up);

}  // namespace halvane::platform
