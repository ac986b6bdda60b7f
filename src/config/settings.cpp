#include "config/settings.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include "base/ascii.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/file_status.h"
#include "platform/registry.h"
#include "platform/user_dirs.h"

namespace halvane::config {

namespace {

constexpr char kInstallerKey[] = "SOFTWARE\\halvane";
constexpr char kPolicyKey[] = "SOFTWARE\\Policies\\halvane";

enum class Kind { kText, kList, kInteger };

// One table row. Only the member pointer that matches kind is set and the other two are null, so
// kind must be tested before a pointer is used.
struct Field {
  const char* name;  // key in the settings file; the variable is HALVANE_ + upper case
  Kind kind;
  std::string Settings::*text;
  std::vector<std::string> Settings::*list;
  int64_t Settings::*integer;
};

Field Text(const char* name, std::string Settings::*member) {
  return {name, Kind::kText, member, nullptr, nullptr};
}
Field List(const char* name, std::vector<std::string> Settings::*member) {
  return {name, Kind::kList, nullptr, member, nullptr};
}
Field Integer(const char* name, int64_t Settings::*member) {
  return {name, Kind::kInteger, nullptr, nullptr, member};
}

// A member of Settings without a row here can be set by neither the file nor the environment. The
// table is built on the first call and shared afterwards.
const std::vector<Field>& Fields() {
  static const std::vector<Field> kFields = {
      Text("local_host", &Settings::local_host),
      Text("irisplus_host", &Settings::irisplus_host),
      Text("tls_cert_file", &Settings::tls_cert_file),
      Text("tls_key_file", &Settings::tls_key_file),
      Text("central_host", &Settings::central_host),
      Text("api_host", &Settings::api_host),
      Text("error_dsn", &Settings::error_dsn),
      Text("fritzbox_host", &Settings::fritzbox_host),
      Text("website_host", &Settings::website_host),
      Text("sabre_token_url", &Settings::sabre_token_url),
      Text("sabre_installer_url", &Settings::sabre_installer_url),
      Text("sabre_access_key", &Settings::sabre_access_key),
      Text("listen_address", &Settings::listen_address),
      List("allowed_origins", &Settings::allowed_origins),
      Text("update_key_file", &Settings::update_key_file),
      Text("ca_file", &Settings::ca_file),
      Text("browser", &Settings::browser),
      Text("galileo_program", &Settings::galileo_program),
      Integer("tcp_max_delivery_bytes", &Settings::tcp_max_delivery_bytes),
      Integer("tcp_idle_timeout_seconds", &Settings::tcp_idle_timeout_seconds),
  };
  return kFields;
}

// Cuts at commas, strips spaces and tabs around each item and drops blank ones: " a, ,b c" gives
// "a" and "b c". Empty text gives an empty list.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    size_t first = item.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    size_t last = item.find_last_not_of(" \t");
    items.push_back(item.substr(first, last - first + 1));
  }
  return items;
}

std::string VariableName(const char* field) {
  std::string name = "HALVANE_";
  name += base::AsciiUppered(field);
  return name;
}

base::Status ApplyFile(const std::string& path, Settings* settings) {
  if (platform::StatPath(path) == platform::PathState::kMissing) return base::Status::Ok();
  std::string content;
  if (!platform::ReadFile(path, &content).ok()) {
    return base::Status::Error(base::Code::kIo, "cannot read settings file " + path);
  }
  auto doc = nlohmann::json::parse(content, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    return base::Status::Error(base::Code::kInvalidInput, "settings file " + path + " is not a JSON object");
  }
  std::string bad;
  for (const Field& f : Fields()) {
    auto it = doc.find(f.name);
    if (it == doc.end()) continue;
    if (f.kind == Kind::kText && it->is_string()) {
      settings->*(f.text) = it->get<std::string>();
    } else if (f.kind == Kind::kList && it->is_array()) {
      std::vector<std::string> items;
      for (const auto& item : *it) {
        if (item.is_string()) items.push_back(item.get<std::string>());
      }
      settings->*(f.list) = items;
    } else if (f.kind == Kind::kList && it->is_string()) {
      settings->*(f.list) = SplitList(it->get<std::string>());
    } else if (f.kind == Kind::kInteger && it->is_number_integer()) {
      settings->*(f.integer) = it->get<int64_t>();
    } else {
      bad += bad.empty() ? f.name : std::string(", ") + f.name;
    }
  }
  if (!bad.empty())
    return base::Status::Error(base::Code::kInvalidInput, "settings file " + path + ": wrong type of " + bad);
  return base::Status::Ok();
}

// Applies the values that `lookup` finds by field name: texts as they are,
// lists split at commas, integers in decimal (a malformed one keeps the
// earlier value).
void ApplyTexts(const std::function<std::optional<std::string>(const char*)>& lookup, Settings* settings) {
  for (const Field& f : Fields()) {
    std::optional<std::string> value = lookup(f.name);
    if (!value) continue;
    switch (f.kind) {
      case Kind::kText:
        settings->*(f.text) = *value;
        break;
      case Kind::kList:
        settings->*(f.list) = SplitList(*value);
        break;
      case Kind::kInteger:
        try {
          settings->*(f.integer) = std::stoll(*value);
        } catch (const std::exception&) {
          // A malformed number keeps the earlier value.
        }
        break;
    }
  }
}

// `empty_is_unset`: the installer writes a property it was not given as an
// empty value.
void ApplyMachine(const std::map<std::string, std::string>& values, bool empty_is_unset, Settings* settings) {
  ApplyTexts(
      [&](const char* name) -> std::optional<std::string> {
        auto it = values.find(name);
        if (it == values.end() || (empty_is_unset && it->second.empty())) return std::nullopt;
        return it->second;
      },
      settings);
}

}  // namespace

base::Status ReadMachineSettings(MachineSettings* machine) {
  base::Status installer = platform::ReadMachineTexts(kInstallerKey, &machine->installer);
  base::Status policy = platform::ReadMachineTexts(kPolicyKey, &machine->policy);
  return installer.ok() ? policy : installer;
}

base::Status LoadSettings(const std::string& file_path, const MachineSettings& machine, Settings* settings) {
  ApplyMachine(machine.installer, /*empty_is_unset=*/true, settings);
  base::Status file_status = ApplyFile(file_path, settings);
  ApplyTexts([](const char* name) { return platform::GetEnv(VariableName(name)); }, settings);
  ApplyMachine(machine.policy, /*empty_is_unset=*/false, settings);
  return file_status;
}

std::string SettingsFilePath() {
  // An empty variable counts as unset.
  if (auto path = platform::GetEnv("HALVANE_SETTINGS"); path && !path->empty()) return *path;
  std::string exe;
  // This bare name is relative, so it is looked up in the working directory.
  if (!platform::ExecutablePath(&exe).ok()) return "halvane-settings.json";
  return (std::filesystem::path(exe).parent_path() / "halvane-settings.json").string();
}

}  // namespace halvane::config
