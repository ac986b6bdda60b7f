#include "app/router_endpoints.h"

#include "config/configuration.h"
#include "report/error_report.h"
#include "log/log.h"

namespace halvane::app {

void HandlePing(const http::Request&, http::Response& response) { response.body = config::Config().GetVersion(); }

void HandleConfig(const http::Request&, http::Response& response) {
  std::string json;
  base::Status status = config::Config().MarshalJson(&json);
  if (!status.ok()) {
    report::CaptureError(status);
    response.body = status.text();
    return;
  }
  response.body = std::move(json);
}

void HandleLogin(const http::Request& request, http::Response& response) {
  std::optional<std::string> token = request.FormValue("token");
  if (!token) {
    response.status = 401;
    return;
  }
  config::Config().SetToken(std::move(*token));
  log::Info({"Logged in as "});
}

}  // namespace halvane::app
