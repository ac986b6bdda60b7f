#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/status.h"

namespace halvane::platform {

// What a service's work waits on between its rounds.
class ServiceStop {
 public:
  virtual ~ServiceStop() = default;
  // Waits until the service is asked to stop or `timeout` has passed; true
  // when it was asked.
  virtual bool WaitFor(std::chrono::milliseconds timeout) = 0;
};

// Runs `body` once as the system service `name` and returns when it returns.
// On Windows, under the service manager, which sees the service running
// while `body` runs; a process that no service manager started (a console,
// a test) runs `body` in the foreground until Ctrl+C. On POSIX always in the
// foreground until SIGINT or SIGTERM, as a service manager there expects.
base::Status RunService(const std::string& name, const std::function<void(ServiceStop&)>& body);

// The machine's folder for the program's own data (its service's log):
// %ProgramData%\halvane on Windows; on POSIX the state directory a service
// manager gives ($STATE_DIRECTORY), else /var/lib/halvane. Created if missing.
base::Status MachineDataDir(std::string* dir);

}  // namespace halvane::platform
