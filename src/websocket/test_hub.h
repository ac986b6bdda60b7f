#pragma once

#include <chrono>
#include <thread>

#include "support/test_services.h"
#include "websocket/hub.h"

namespace halvane::websocket {

// A hub with its task running and the services it writes its lines to
// (services.Log()). The hub's task ends with it.
struct TestHub {
  explicit TestHub(Timing timing = Timing{}) : hub(services.Services(), timing) {}

  support::TestServices services;
  Hub hub;
};

// Polls `done` for up to ten seconds.
template <typename Predicate>
bool Eventually(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace halvane::websocket
