#pragma once

#include "server/upgrade.h"

namespace halvane::websocket {

class Hub;

// Takes over an upgraded "/ws" connection: answers the handshake, registers
// the page on the hub and serves it until it ends. Returns once the work is
// started; the connection then runs on its stream's strand, reading and
// writing at the same time. A failed handshake has been answered with an HTTP
// error status by the WebSocket layer; it is reported and logged as a warning.
//
// A page is dropped when no pong came for the pong wait, when one frame write
// takes longer than the write wait, when it sends a message above
// kMaxMessageSize (closed with 1009), when the hub finds its queue full, or
// when its place is taken to make room for a newer connection (it keeps
// `place` for its life and marks it active with each message it reads).
void ServeWs(Hub& hub, server::TlsStream&& stream, server::UpgradeRequest&& request,
             server::PagePlace&& place = {});

}  // namespace halvane::websocket
