#include "websocket/endpoints.h"

#include <string>

#include "base/ascii.h"
#include "log/log.h"
#include "websocket/hub.h"

namespace halvane::websocket {
namespace {

// Whether a comma-separated header value lists `token` (compared without case).
bool ListsToken(const std::optional<std::string>& value, const std::string& token) {
  if (!value) return false;
  const std::string text = base::AsciiLowered(*value);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(',', start);
    std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    item.erase(0, item.find_first_not_of(" \t"));
    item.erase(item.find_last_not_of(" \t") + 1);
    if (item == token) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

}  // namespace

void HandleWsTransfer(Hub& hub, const http::Request& request, http::Response& response) {
  std::string payload;
  base::Status status = http::GetPayloadFromRequest(request, "payload", &payload);
  if (!status.ok()) {
    response.status = 400;
    response.body = status.text();
    return;
  }
  // A 204 answer carries no body, so the reasons for it stay unsent.
  if (payload.empty() || !hub.Broadcast(payload)) response.status = 204;
}

void HandleWsWithoutUpgrade(log::Log& log, const http::Request& request, http::Response& response) {
  std::string reason;
  response.status = 400;
  if (!ListsToken(request.Header("Connection"), "upgrade")) {
    reason = "websocket handshake refused: the Connection header does not name upgrade";
  } else if (!ListsToken(request.Header("Upgrade"), "websocket")) {
    reason = "websocket handshake refused: the Upgrade header does not name websocket";
  } else if (request.method != "GET") {
    response.status = 405;
    reason = "websocket handshake refused: the request method is not GET";
  } else {
    reason = "websocket handshake refused: unsupported request";
  }
  response.body = reason;
  log.Problem(base::Status::Error(base::Code::kInvalidInput, reason), {reason});
}

}  // namespace halvane::websocket
