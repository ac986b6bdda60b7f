/*
 * Turns the program's arguments into Options, or into a text for the user when they ask for help
 * or get an option wrong. One table, kOptions, serves both the lookup of an option and the usage
 * text, so a new boolean option needs a field in Flags and a row there. Values gather in a local
 * Flags and reach the caller's Options only once the whole line has passed, so a refused line
 * leaves Options as it was.
 */
#include "app/command_line.h"

namespace halvane::app {

namespace {

struct Flags {
  bool add_hosts = false;
  bool disable_update_check = false;
  bool remove_hosts = false;
  bool update_service = false;
};

// `field` points to a member of Flags, so a single assignment in the parser can set whichever
// option the row names.
struct BoolOption {
  const char* name;
  bool Flags::*field;
  const char* help;
};

// In the usage's order, by name. The update check's option keeps its empty usage text.
constexpr BoolOption kOptions[] = {
    {"add-hosts-entries", &Flags::add_hosts, "add the local host names to the hosts file, record them, and exit"},
    {"disable-update-check", &Flags::disable_update_check, ""},
    {"remove-hosts-entries", &Flags::remove_hosts, "remove the host names an add recorded, and exit"},
    {"update-service", &Flags::update_service, "run as the machine's update service"},
};

std::string Usage(const std::string& program) {
  std::string usage = "Usage of " + program + ":\n";
  for (const BoolOption& option : kOptions)
    usage += std::string("  -") + option.name + "\n    \t" + option.help + "\n";
  return usage;
}

const BoolOption* FindOption(const std::string& name) {
  for (const BoolOption& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Leaves `*value` alone on an unknown word. Only the listed spellings count: "tRUE", "yes" and the
// empty string fail.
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

// Kept for callers: the option forms and the error texts ("bad flag syntax: ",
// "flag provided but not defined: -", "invalid boolean value ... parse error",
// then the usage) are what deployment scripts and administrators have always
// seen and match on. See README "Kept for callers".
ParseOutcome ParseCommandLine(const std::string& program, const std::vector<std::string>& args, Options* options,
                              std::string* message) {
  Flags flags;
  for (const std::string& arg : args) {
    // An empty argument or a lone "-" is no option either, so it ends the options too.
    if (arg.size() < 2 || arg[0] != '-') break;
    size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) break;  // "--" ends the options
    std::string name = arg.substr(dashes);
    // "---x" leaves "-x" here and "-=1" leaves "=1"; both are refused before any lookup.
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
    // Help has no row in kOptions, so it must be answered before the lookup would call it
    // undefined.
    if (name == "help" || name == "h") {
      *message = Usage(program);
      return ParseOutcome::kHelp;
    }
    const BoolOption* option = FindOption(name);
    if (option == nullptr) {
      *message = "flag provided but not defined: -" + name + "\n" + Usage(program);
      return ParseOutcome::kError;
    }
    bool flag = true;
    // "-name=" has a value, the empty one, and so fails; only a bare "-name" keeps the true set
    // above.
    if (has_value && !ParseBool(value, &flag)) {
      *message = "invalid boolean value \"" + value + "\" for -" + name + ": parse error\n" + Usage(program);
      return ParseOutcome::kError;
    }
    // A repeated option overwrites its earlier value: the last one wins.
    flags.*option->field = flag;
  }
  // Judged on the final values, after the loop: "--add-hosts-entries --add-hosts-entries=0
  // --remove-hosts-entries" sums to 1 and passes.
  if (int(flags.add_hosts) + int(flags.remove_hosts) + int(flags.update_service) > 1) {
    *message =
        "-add-hosts-entries, -remove-hosts-entries and -update-service exclude each other\n" + Usage(program);
    return ParseOutcome::kError;
  }
  options->disable_update_check = flags.disable_update_check;
  options->update_service = flags.update_service;
  options->hosts_action = flags.add_hosts      ? HostsAction::kAdd
                          : flags.remove_hosts ? HostsAction::kRemove
                                               : HostsAction::kNone;
  return ParseOutcome::kRun;
}

}  // namespace halvane::app
