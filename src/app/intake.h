#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "config/configuration.h"
#include "config/services.h"
#include "log/log.h"
#include "targets/target.h"

namespace halvane::app {

// Makes a fresh transfer target for one delivery of the TCP intake.
using TargetMaker = std::function<std::unique_ptr<targets::Interface>()>;

// Where intake deliveries go: data that mentions "irisplus" (any letter case)
// to `irisplus`, everything else to `ostra`.
struct IntakeTargets {
  TargetMaker irisplus;
  TargetMaker ostra;
};

// The real IRIS.plus and Ostra targets.
IntakeTargets DefaultIntakeTargets(const config::Services& services);

// Logs the text and hands it to the target it calls for: IRIS.plus without a
// token, Ostra with the configuration's token read now. A target's error is
// logged with its text.
void HandOverDelivery(log::Log& log, const config::Configuration& configuration, const IntakeTargets& targets,
                      const std::string& text);

// True when the text holds "irisplus" in any letter case.
bool MentionsIrisPlus(std::string_view text);

}  // namespace halvane::app
