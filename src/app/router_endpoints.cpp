#include "app/router_endpoints.h"

namespace halvane::app {

void HandlePing(const config::Services& services, const http::Request&, http::Response& response) {
  response.body = services.configuration.GetVersion();
}

void HandleConfig(const config::Services& services, const http::Request&, http::Response& response) {
  std::string json;
  base::Status status = services.configuration.ToJson(&json);
  if (!status.ok()) {
    services.reporter.CaptureError(status);
    response.body = status.text();
    return;
  }
  // No type set: the JSON goes out as text/plain, kept for callers (README "Kept for callers").
  response.body = std::move(json);
}

void HandleLogin(const config::Services& services, const http::Request& request, http::Response& response) {
  // An absent field and an empty one differ: "token=" passes the check and stores an empty string.
  std::optional<std::string> token = request.FormValue("token");
  if (!token) {
    response.status = 401;
    return;
  }
  services.configuration.SetToken(std::move(*token));
  services.log.Info({"Logged in as "});
}

}  // namespace halvane::app
