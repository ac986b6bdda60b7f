#pragma once

#include <string>

#include "base/status.h"

namespace halvane::update {

// Asks the central update endpoint whether a newer version than the
// configured one exists and, if so, hands its address to doUpdate. Logs
// the outcome; a failure goes to the error-report service. The result only
// tells whether the check itself failed (no answer, an unreadable answer);
// it runs once per start and is not retried.
base::Status checkForUpdate();

// Downloads the executable at `url` and, when the answer is a success, its
// signature at `url` + ".sig" verifies against the publisher key and the
// replacement succeeds, puts it in place of the running program's file.
// The running process goes on unchanged. Logs the address once the
// download has returned; every failure is reported, and a failure after an
// answer arrived is also logged as "[UPDATE] " warning.
base::Status doUpdate(const std::string& url);

}  // namespace halvane::update
