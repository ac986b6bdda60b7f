#pragma once

#include <memory>

#include "helper/status.h"
#include "server/http-server/request/http_request.h"
#include "telephony/client.h"

namespace telephony {

// "/init-phone": 200 with an empty body when the telephony runs (also when it
// already did), else 400 with the error's text.
void HandleInitPhone(const http_server::Request& request, http_server::Response& response);

// Starts the telephony once per process with the request's "token" form value:
// fetches the settings, then runs Start. Once started, does nothing. Starts
// never overlap, so one process never opens two call monitors.
// Fails with "Missing api token." or the error of a step.
helper::Status StartFromHttpRequest(const http_server::Request& request);

// Connects the call monitor and publishes the TR-064 client, then marks the
// telephony started. A failed attempt changes nothing and may be repeated.
helper::Status Start(const fritzboxConfig& config);

// Stops and joins the call monitor, for an orderly shutdown. The telephony
// stays started: later requests still change nothing, dialling still works.
void StopMonitor();

// The TR-064 client of the successful start; null before it.
std::shared_ptr<const telephonyClient> CurrentClient();

}  // namespace telephony
