#pragma once

#include <chrono>
#include <thread>

#include "websocket/hub.h"

namespace halvane::websocket {

// A hub with its task running. Like the program's, it lives until the test
// program ends, since its task never returns.
inline Hub& startedHub() {
  Hub* hub = NewHub().release();
  std::thread([hub] { hub->Run(); }).detach();
  return *hub;
}

// Polls `done` for up to ten seconds.
template <typename Predicate>
bool eventually(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace halvane::websocket
