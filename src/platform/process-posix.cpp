#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

namespace halvane::platform {

extern "C" char** environ;

namespace {

base::Status StartError(const std::string& program, int error_number) {
  return base::Status::Error(base::Code::kIo, "cannot start " + program + ": " + std::strerror(error_number));
}

// The child starts with the signal state of a fresh program: the tray blocks
// SIGINT/SIGTERM in every thread and the server ignores SIGPIPE, and both
// would otherwise be inherited across exec.
int PrepareAttributes(posix_spawnattr_t* attributes) {
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, s);
  // The posix_spawn functions return the error number instead of setting errno, so it is passed up
  // as it is.
  if (int e = posix_spawnattr_setsigmask(attributes, &none)) return e;
  if (int e = posix_spawnattr_setsigdefault(attributes, &defaults)) return e;
  // Without these flags the mask and the defaults set above would have no effect.
  return posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

base::Status RunProgram(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.push_back(program);
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  if (int e = posix_spawnattr_init(&attributes)) return StartError(program, e);
  if (int e = posix_spawn_file_actions_init(&actions)) {
    posix_spawnattr_destroy(&attributes);
    return StartError(program, e);
  }
  // Started programs outlive requests; they must not hold our sockets and files open.
  int e = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (e == 0) e = PrepareAttributes(&attributes);
  pid_t pid = 0;
  if (e == 0) e = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (e != 0) return StartError(program, e);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return base::Status::Error(base::Code::kIo, "wait for " + program + ": " + std::strerror(errno));
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return base::Status::Ok();
    return base::Status::Error(base::Code::kIo, "exit status " + std::to_string(WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) {
    const char* name = sigdescr_np(WTERMSIG(status));
    return base::Status::Error(base::Code::kIo,
                               "signal: " + (name ? std::string(name) : std::to_string(WTERMSIG(status))));
  }
  return base::Status::Error(base::Code::kIo, "wait for " + program + ": unexpected status");
}

base::Status OpenAddress(const std::string& address) { return RunProgram("xdg-open", {address}); }

}  // namespace halvane::platform
