#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/program_defaults.h"

namespace halvane::config {

// Deployment values: host names, keys, the certificate. Read once at start,
// read-only afterwards; LoadSettings says where they come from.
struct Settings {
  std::string local_host = "local.halvane.example";
  std::string irisplus_host = "irisplus.halvane.example";
  std::string tls_cert_file;
  std::string tls_key_file;
  std::string central_host = "central.halvane.example";
  std::string api_host = "api.halvane.example";
  std::string error_dsn;
  std::string fritzbox_host = "fritzbox.example";
  std::string website_host = "www.halvane.example";
  std::string sabre_token_url = "https://sabre-token.example";
  std::string sabre_installer_url = "https://sabre-installer.example";
  std::string sabre_access_key;
  std::string listen_address = "127.0.0.1";
  std::vector<std::string> allowed_origins;
  std::string update_key_file;
  std::string ca_file;
  std::string browser = platform::DefaultBrowserProgram();
  std::string galileo_program = platform::DefaultGalileoProgram();
  int64_t tcp_max_delivery_bytes = 64LL * 1024 * 1024;
  int64_t tcp_idle_timeout_seconds = 300;
};

// Machine settings in the registry (Windows), by field name (the key of the
// settings file): the values the installer wrote from its properties, and
// those of group policy.
struct MachineSettings {
  std::map<std::string, std::string> installer;
  std::map<std::string, std::string> policy;
};

// Reads HKLM\SOFTWARE\halvane (the installer's) and
// HKLM\SOFTWARE\Policies\halvane (group policy's). A key that cannot be read
// gives an error and no values; missing keys give none and no error.
base::Status ReadMachineSettings(MachineSettings* machine);

// Builds the settings from, later wins: the defaults, the installer's machine
// values (an empty one means not set), the settings file at `file_path` (none
// when it does not exist), the environment (HALVANE_*), group policy. Registry
// texts and variables alike: lists split at commas. A file that cannot be
// read or parsed gives an error; the other sources still apply.
base::Status LoadSettings(const std::string& file_path, const MachineSettings& machine, Settings* settings);

// The settings file: $HALVANE_SETTINGS, else "halvane-settings.json" beside
// the executable.
std::string SettingsFilePath();

}  // namespace halvane::config
