#include "app/command_line.h"

namespace halvane::app {

namespace {

const char kUpdateOption[] = "disable-update-check";
const char kAddHostsOption[] = "add-hosts-entries";
const char kRemoveHostsOption[] = "remove-hosts-entries";

// The update option keeps its empty usage text; the two installer options
// say what they do.
std::string Usage(const std::string& program) {
  return "Usage of " + program + ":\n  -" + kAddHostsOption +
         "\n    \tadd the local host names to the hosts file, record them, and exit\n  -" + kUpdateOption +
         "\n    \t\n  -" + kRemoveHostsOption + "\n    \tremove the host names an add recorded, and exit\n";
}

bool ParseBool(const std::string& word, bool* value) {
  static const char* const kTrue[] = {"1", "t", "T", "true", "TRUE", "True"};
  static const char* const kFalse[] = {"0", "f", "F", "false", "FALSE", "False"};
  for (const char* w : kTrue) {
    if (word == w) return *value = true, true;
  }
  for (const char* w : kFalse) {
    if (word == w) return *value = false, true;
  }
  return false;
}

}  // namespace

ParseOutcome ParseCommandLine(const std::string& program, const std::vector<std::string>& args, Options* options,
                              std::string* message) {
  bool add_hosts = false;
  bool remove_hosts = false;
  for (const std::string& arg : args) {
    if (arg.size() < 2 || arg[0] != '-') break;
    size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) break;  // "--" ends the options
    std::string name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      *message = "bad flag syntax: " + arg + "\n" + Usage(program);
      return ParseOutcome::kError;
    }
    std::string value;
    bool has_value = false;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    bool flag = true;
    if (name == "help" || name == "h") {
      *message = Usage(program);
      return ParseOutcome::kHelp;
    }
    if (name != kUpdateOption && name != kAddHostsOption && name != kRemoveHostsOption) {
      *message = "flag provided but not defined: -" + name + "\n" + Usage(program);
      return ParseOutcome::kError;
    }
    if (has_value && !ParseBool(value, &flag)) {
      *message = "invalid boolean value \"" + value + "\" for -" + name + ": parse error\n" + Usage(program);
      return ParseOutcome::kError;
    }
    if (name == kUpdateOption) {
      options->disable_update_check = flag;
    } else if (name == kAddHostsOption) {
      add_hosts = flag;
    } else {
      remove_hosts = flag;
    }
  }
  if (add_hosts && remove_hosts) {
    *message = std::string("-") + kAddHostsOption + " and -" + kRemoveHostsOption + " exclude each other\n" +
               Usage(program);
    return ParseOutcome::kError;
  }
  options->hosts_action = add_hosts ? HostsAction::kAdd : remove_hosts ? HostsAction::kRemove : HostsAction::kNone;
  return ParseOutcome::kRun;
}

}  // namespace halvane::app
