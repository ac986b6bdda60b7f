#pragma once

#include "app/transfer.h"
#include "http/request.h"

namespace halvane::app {

// "/handle": hands the first "data" value to the target of `targets` named by
// "target" (any letter case), with the stored sign-on token. 400 when either
// key is missing (nothing logged), 404 for an unknown target, the target's
// code when it fails (with the warning "Error: " and its text), 200 otherwise; the
// body stays empty. Every "data" value, joined, goes to the info line first.
void HandleTransfer(const config::Services& services, const Targets& targets, const http::Request& request,
                    http::Response& response);

}  // namespace halvane::app
