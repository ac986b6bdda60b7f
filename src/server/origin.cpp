/*
 * Decides from two headers whether a request may go on: an Origin, when present, settles it alone,
 * and Sec-Fetch-Site counts only without one.
 */
#include "server/origin.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace halvane::server {

namespace {

std::string LowerCase(std::string text) {
  // Taken as unsigned char because std::tolower is undefined for negative values, which a plain
  // char can hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsAllowedOrigin(const OriginPolicy& policy, const std::string& origin) {
  std::string wanted = LowerCase(origin);
  // Calling an empty std::function would throw, so a missing one counts as port 0.
  int https_port = policy.https_port ? policy.https_port() : 0;
  if (wanted == LowerCase("https://" + policy.local_host + ":" + std::to_string(https_port))) return true;
  if (wanted == LowerCase("https://" + policy.central_host)) return true;
  return std::any_of(policy.allowed_origins.begin(), policy.allowed_origins.end(),
                     [&](const std::string& allowed) { return wanted == LowerCase(allowed); });
}

}  // namespace

bool OriginAllowed(const OriginPolicy& policy, const http::Request& request) {
  if (std::optional<std::string> origin = request.Header("Origin")) return IsAllowedOrigin(policy, *origin);
  return LowerCase(request.Header("Sec-Fetch-Site").value_or("")) != "cross-site";
}

}  // namespace halvane::server
