#pragma once

#include "support/test_services.h"
#include "support/wait_until.h"
#include "websocket/hub.h"

namespace halvane::websocket {

// A hub with its task running and the services it writes its lines to
// (services.Log()). The hub's task ends with it.
struct TestHub {
  explicit TestHub(Timing timing = Timing{}) : hub(services.Services(), timing) {}

  support::TestServices services;
  Hub hub;
};

}  // namespace halvane::websocket
