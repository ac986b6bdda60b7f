#pragma once

#include "http/request.h"
#include "log/log.h"

namespace halvane::websocket {

class Hub;

// "/ws-transfer": broadcasts the "payload" parameter (query of a GET, form of
// a POST) on the hub. 200 when a page was reached; 204 without a body for an
// empty payload (nothing is broadcast) or when no page is connected; 400 with
// "Only POST and GET requests allowed" for every other method.
void HandleWsTransfer(Hub& hub, const http::Request& request, http::Response& response);

// "/ws" without a WebSocket upgrade: refused as the handshake refuses it,
// 405 for a method other than GET and 400 otherwise, with the reason as the
// body; the refusal is reported and logged as a warning.
void HandleWsWithoutUpgrade(log::Log& log, const http::Request& request, http::Response& response);

}  // namespace halvane::websocket
