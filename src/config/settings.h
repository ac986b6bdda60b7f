#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/program_defaults.h"

namespace halvane::config {

// Deployment values: host names, keys, the certificate. Read once at start,
// read-only afterwards. Sources, later wins: built-in defaults, the settings
// file (JSON), the environment (HALVANE_*).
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

// Builds the settings from the defaults, the settings file at `file_path`
// (skipped when it does not exist) and the environment. A file that cannot be
// read or parsed gives an error; the defaults and the environment still apply.
base::Status LoadSettings(const std::string& file_path, Settings* settings);

// The settings file: $HALVANE_SETTINGS, else "halvane-settings.json" beside
// the executable.
std::string SettingsFilePath();

}  // namespace halvane::config
