#include "update/update_service.h"

namespace halvane::update {

void RunUpdateChecks(SelfUpdate& update, platform::ServiceStop& stop, std::chrono::milliseconds period) {
  do {
    // Every outcome is logged and reported by the check; the next day tries again.
    static_cast<void>(update.CheckForUpdate());
  } while (!stop.WaitFor(period));
}

}  // namespace halvane::update
