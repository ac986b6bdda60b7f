#pragma once

#include <chrono>

#include "platform/service.h"
#include "update/self_update.h"

namespace halvane::update {

// How often the machine's update service asks for an update after the first
// check at its start.
constexpr std::chrono::hours kUpdateServicePeriod{24};

// The update service's work: a check at once and then one per `period`,
// until the service is asked to stop.
void RunUpdateChecks(SelfUpdate& update, platform::ServiceStop& stop,
                     std::chrono::milliseconds period = kUpdateServicePeriod);

}  // namespace halvane::update
