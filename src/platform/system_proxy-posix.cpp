/*
 * Gives nullopt for every URL without looking at its argument.
 */
#include "platform/system_proxy.h"

namespace halvane::platform {

std::optional<std::string> SystemProxyFor(const std::string&) { return std::nullopt; }

}  // namespace halvane::platform
