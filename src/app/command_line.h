#pragma once

#include <string>
#include <vector>

namespace halvane::app {

// What the installer asks of the program instead of a run: add the local host
// names to the hosts file, or remove those an earlier add put there.
enum class HostsAction { kNone, kAdd, kRemove };

struct Options {
  bool disable_update_check = false;
  HostsAction hosts_action = HostsAction::kNone;
  // The machine's update service instead of the tray program.
  bool update_service = false;
};

enum class ParseOutcome { kRun, kHelp, kError };

// Reads the arguments after the program name. One or two leading dashes; a
// boolean option alone means true, "=" and a boolean word set it; "--" or the
// first argument that is no option ends the options. The installer's hosts
// options and the update service exclude each other. On kHelp and kError
// `message` holds what to print on standard error (the usage included).
ParseOutcome ParseCommandLine(const std::string& program, const std::vector<std::string>& args, Options* options,
                              std::string* message);

}  // namespace halvane::app
