#include "websocket/timing.h"

namespace halvane::websocket {
namespace {

// Constant-initialised, so a test binary may set it from a static initialiser.
constinit Timing timing;

}  // namespace

const Timing& CurrentTiming() { return timing; }

void SetTimingForTest(const Timing& t) { timing = t; }

}  // namespace halvane::websocket
