#include "platform/service.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/posix_error.h"

namespace halvane::platform {

namespace {

// The stop signals are blocked in the service's thread, so that threads it
// starts inherit the block and the signal waits for sigtimedwait here.
class SignalStop : public ServiceStop {
 public:
  explicit SignalStop(const sigset_t& signals) : signals_(signals) {}

  bool WaitFor(std::chrono::milliseconds timeout) override {
    if (stopped_) return true;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      auto left =
          std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() < 0) left = std::chrono::nanoseconds(0);
      timespec wait{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
      if (sigtimedwait(&signals_, nullptr, &wait) >= 0) return stopped_ = true;
      if (errno == EAGAIN) return false;
      // EINTR: another signal's handler ran; the time left is waited again.
    }
  }

 private:
  sigset_t signals_;
  bool stopped_ = false;
};

}  // namespace

base::Status RunService(const std::string& /*name*/, const std::function<void(ServiceStop&)>& body) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  if (int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
    return PosixError("block stop signals", error);
  }
  SignalStop stop(signals);
  body(stop);
  return base::Status::Ok();
}

base::Status MachineDataDir(std::string* dir) {
  std::string given = GetEnvOrEmpty("STATE_DIRECTORY");
  // A service manager may give several, separated by colons: the first is ours.
  *dir = given.empty() ? "/var/lib/halvane" : given.substr(0, given.find(':'));
  return CreateDirectories(*dir);
}

}  // namespace halvane::platform
