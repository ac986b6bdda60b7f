/*
 * Answers true as a fixed choice; no store is opened here.
 */
#include "platform/system_trust.h"

namespace halvane::platform {

bool UseSystemCertificates() { return true; }

}  // namespace halvane::platform
