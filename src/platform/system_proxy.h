#pragma once

#include <optional>
#include <string>

namespace halvane::platform {

// The proxy that the user's system settings give for `url`, for libcurl's
// proxy option; nullopt for a direct connection. On Windows: the user's
// manual proxy and bypass list, or what the auto-config script or proxy
// auto-detection answers for the address (the manual proxy when they give no
// answer); auto-detection may take seconds on a network without it. On POSIX
// always nullopt: the proxy variables are the system's setting there, and
// libcurl reads them itself.
std::optional<std::string> SystemProxyFor(const std::string& url);

}  // namespace halvane::platform
