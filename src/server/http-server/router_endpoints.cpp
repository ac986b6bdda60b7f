/*
 * Answers three small endpoints from the shared configuration object, each handler setting only
 * the response fields it needs and leaving the rest as it got them.
 */
#include "server/http-server/router_endpoints.h"

#include "config/configuration.h"
#include "logger/error_report.h"
#include "logger/log.h"

namespace http_server {

void HandlePing(const Request&, Response& response) { response.body = config::Config().GetVersion(); }

void HandleConfig(const Request&, Response& response) {
  std::string json;
  helper::Status status = config::Config().MarshalJSON(&json);
  if (!status.ok()) {
    report::CaptureError(status);
    response.body = status.text();
    return;
  }
  response.body = std::move(json);
}

void HandleLogin(const Request& request, Response& response) {
  std::optional<std::string> token = request.FormValue("token");
  // Tests the optional, not its text, so an empty token passes and replaces the stored one.
  if (!token) {
    response.status = 401;
    return;
  }
  config::Config().SetToken(std::move(*token));
  logger::Info({"Logged in as "});
}

}  // namespace http_server
