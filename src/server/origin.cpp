#include "server/origin.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "config/configuration.h"
#include "config/settings.h"

namespace halvane::server {

namespace {

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool isAllowedOrigin(const std::string& origin) {
  const config::Settings& settings = config::GetSettings();
  std::string wanted = lowerCase(origin);
  if (wanted == lowerCase("https://" + settings.local_host + ":" + std::to_string(config::Config().HttpsPort()))) {
    return true;
  }
  if (wanted == lowerCase("https://" + settings.central_host)) return true;
  return std::any_of(settings.allowed_origins.begin(), settings.allowed_origins.end(),
                     [&](const std::string& allowed) { return wanted == lowerCase(allowed); });
}

}  // namespace

bool OriginAllowed(const http::Request& request) {
  if (std::optional<std::string> origin = request.Header("Origin")) return isAllowedOrigin(*origin);
  return lowerCase(request.Header("Sec-Fetch-Site").value_or("")) != "cross-site";
}

}  // namespace halvane::server
