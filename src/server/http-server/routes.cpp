#include "server/http-server/routes.h"

#include "server/http-server/router_endpoints.h"

namespace http_server {

const std::map<std::string, Handler>& Routes() {
  // One line per endpoint: exact path, handler.
  static const std::map<std::string, Handler> routes = {
      {"/ping", HandlePing},
      {"/config", HandleConfig},
      {"/login", HandleLogin},
  };
  return routes;
}

}  // namespace http_server
