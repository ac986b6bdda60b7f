/*
 * Answers false as a fixed choice, without looking anything up.
 */
#include "platform/system_trust.h"

namespace halvane::platform {

bool UseSystemCertificates() { return false; }

}  // namespace halvane::platform
