#pragma once

#include <chrono>
#include <thread>

namespace halvane::support {

// Whether `done` holds within `limit`, asked every few milliseconds: the wait
// for an event that the code under test shows only as state to ask for (a
// log file, a counter). It returns as soon as the event has happened; the
// limit only ends a failing test.
template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace halvane::support
