// Linked into a test build of the program only: shortens the browser
// channel's timers before main runs, so black-box tests can watch pings,
// pong waits and write waits within seconds.
#include <chrono>

#include "websocket/timing.h"

namespace {

const bool kShortened = [] {
  using std::chrono::milliseconds;
  halvane::websocket::SetTimingForTest({milliseconds(2000), milliseconds(6000), milliseconds(2000)});
  return true;
}();

}  // namespace
