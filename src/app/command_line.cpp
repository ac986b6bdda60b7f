#include "app/command_line.h"

namespace halvane::app {

namespace {

struct BoolOption {
  const char* name;
  bool Options::*field;
  const char* help;
};

constexpr BoolOption kOptions[] = {
    {"disable-update-check", &Options::disable_update_check, ""},
    {"update-service", &Options::update_service, "run as the machine's update service"},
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
    const BoolOption* option = FindOption(name);
    if (option == nullptr) {
      if (name == "help" || name == "h") {
        *message = Usage(program);
        return ParseOutcome::kHelp;
      }
      *message = "flag provided but not defined: -" + name + "\n" + Usage(program);
      return ParseOutcome::kError;
    }
    bool flag = true;
    if (has_value && !ParseBool(value, &flag)) {
      *message = "invalid boolean value \"" + value + "\" for -" + name + ": parse error\n" + Usage(program);
      return ParseOutcome::kError;
    }
    options->*option->field = flag;
  }
  return ParseOutcome::kRun;
}

}  // namespace halvane::app
