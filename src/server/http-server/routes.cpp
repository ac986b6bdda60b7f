#include "server/http-server/routes.h"

#include "crs-transfer/endpoint.h"
#include "server/http-server/router_endpoints.h"
#include "telephony/call.h"
#include "telephony/start.h"

namespace http_server {

const std::map<std::string, Handler>& Routes() {
  // One line per endpoint: exact path, handler.
  static const std::map<std::string, Handler> routes = {
      {"/ping", HandlePing},
      {"/config", HandleConfig},
      {"/login", HandleLogin},
      {"/init-phone", telephony::HandleInitPhone},
      {"/call", telephony::HandleCall},
      {"/crs-transfer", crs_transfer::HandleCrsTransfer},
  };
  return routes;
}

}  // namespace http_server
