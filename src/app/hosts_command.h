#pragma once

#include "app/command_line.h"
#include "config/settings.h"

namespace halvane::app {

// The installer's one-shot hosts step, run elevated instead of the program:
// kAdd adds the local host names that the hosts file lacks and records them
// in "hosts-entries.txt" beside the program; kRemove takes the recorded ones
// off again and removes the record.
// Writes one line on standard output, or on standard error when it fails,
// and returns the exit code: 0 done, 1 failed.
int RunHostsAction(HostsAction action, const config::Settings& settings);

}  // namespace halvane::app
