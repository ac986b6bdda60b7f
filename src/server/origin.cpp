/*
 * Compares the request's Origin, lower-cased whole, with addresses built from the policy, and
 * falls back on Sec-Fetch-Site only when there is no Origin.
 */
#include "server/origin.h"

#include <algorithm>
#include <string>

#include "base/ascii.h"

namespace halvane::server {

namespace {

bool IsAllowedOrigin(const OriginPolicy& policy, const std::string& origin) {
  std::string wanted = base::AsciiLowered(origin);
  // Calling an empty std::function throws, so an unset one counts as port 0.
  int https_port = policy.https_port ? policy.https_port() : 0;
  if (wanted == base::AsciiLowered("https://" + policy.local_host + ":" + std::to_string(https_port))) return true;
  if (wanted == base::AsciiLowered("https://" + policy.central_host)) return true;
  return std::any_of(policy.allowed_origins.begin(), policy.allowed_origins.end(),
                     [&](const std::string& allowed) { return wanted == base::AsciiLowered(allowed); });
}

}  // namespace

bool OriginAllowed(const OriginPolicy& policy, const http::Request& request) {
  if (std::optional<std::string> origin = request.Header("Origin")) return IsAllowedOrigin(policy, *origin);
  // A missing header reads as "" and passes, as does "same-site".
  return base::AsciiLowered(request.Header("Sec-Fetch-Site").value_or("")) != "cross-site";
}

}  // namespace halvane::server
