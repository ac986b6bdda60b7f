#pragma once

#include <memory>

#include "base/status.h"
#include "http/request.h"
#include "telephony/client.h"

namespace halvane::telephony {

// "/init-phone": 200 with an empty body when the telephony runs (also when it
// already did), else 400 with the error's text.
void HandleInitPhone(const http::Request& request, http::Response& response);

// Starts the telephony once per process with the request's "token" form value:
// fetches the settings, then runs Start. Once started, does nothing. Starts
// never overlap, so one process never opens two call monitors.
// Fails with "Missing api token." or the error of a step.
base::Status StartFromHttpRequest(const http::Request& request);

// Connects the call monitor and publishes the TR-064 client, then marks the
// telephony started. A failed attempt changes nothing and may be repeated.
base::Status Start(const fritzboxConfig& config);

// Stops and joins the call monitor, for an orderly shutdown. The telephony
// stays started: later requests still change nothing, dialling still works.
void StopMonitor();

// The TR-064 client of the successful start; null before it.
std::shared_ptr<const telephonyClient> CurrentClient();

}  // namespace halvane::telephony
