#pragma once

#include "support/io_threads.h"
#include "support/test_services.h"
#include "support/wait_until.h"
#include "websocket/hub.h"

namespace halvane::websocket {

// A hub on a network context of its own, run by `threads` threads, and the
// services it writes its lines to (services.Log()). As in the App, the
// context stops before the hub goes.
struct TestHub {
  explicit TestHub(Timing timing = Timing{}, unsigned threads = 1)
      : network(threads), hub(services.Services(), network.Io().get_executor(), timing) {}
  ~TestHub() { network.Stop(); }

  support::TestServices services;
  support::IoThreads network;
  Hub hub;
};

}  // namespace halvane::websocket
