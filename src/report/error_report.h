#pragma once

#include <source_location>
#include <string>

#include "base/status.h"

namespace halvane::report {

// Sets the error-report DSN ("scheme://<public>:<secret>@host/<project>").
// An empty or malformed DSN makes every later report a silent no-op.
void SetDsn(const std::string& dsn);

// Queues a report of the error's text and kind and the place it was sent
// from. Returns at once; a report that cannot be delivered is dropped.
void CaptureError(const base::Status& error,
                  std::source_location where = std::source_location::current());

// Queues a report of a message text. Returns at once.
void CaptureMessage(const std::string& text,
                    std::source_location where = std::source_location::current());

}  // namespace halvane::report
