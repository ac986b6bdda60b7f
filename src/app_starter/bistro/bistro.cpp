#include "app_starter/bistro/bistro.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "app_starter/bistro/structured_error.h"
#include "app_starter/sign_on.h"
#include "log/log.h"
#include "platform/environment.h"
#include "platform/file_version.h"
#include "platform/process.h"

namespace halvane::bistro {

namespace {

base::Status versionError(std::string_view text) {
  return base::Status::Error(base::Code::kBistro, NewStructuredError(text));
}

}  // namespace

base::Status validateToken(const std::string& identifier, const std::string& token, BistroParams* params) {
  return app_starter::fetchSignOnParams(identifier, token, {{"agency", &params->Agency}, {"hash", &params->Hash}});
}

base::Status openStartAddress(const BistroParams& params) {
  const std::string without_hash = "bistroportal://webstart|" + params.Agency + "|";
  log::Info({without_hash});
  base::Status s = platform::OpenAddress(without_hash + params.Hash);
  if (!s.ok()) log::Warning({"unable to start bistro: " + s.text()});
  return s;
}

base::Status Start(const std::string& identifier, const std::string& token) {
  BistroParams params;
  if (base::Status s = validateToken(identifier, token, &params); !s.ok()) {
    log::Warning({"[BISTRO] invalid token", s.text()});
    return s;
  }
  return openStartAddress(params);
}

base::Status GetVersionInfo(BistroPortalVersion* version) {
  std::string path =
      platform::JoinPath(platform::JoinPath(platform::GetEnvOrEmpty("PROGRAMFILES"), "BistroPortal"), "BPortal.exe");
  uint32_t size = platform::FileVersionInfoSize(path);
  if (size == 0) return versionError("[BPortal Version] GetFileVersionInfoSize failed");
  std::string data;
  if (!platform::ReadFileVersionInfo(path, size, &data).ok()) {
    return versionError("[BPortal Version] GetFileVersionInfo failed");
  }
  platform::FixedFileInfo info;
  if (!platform::QueryRootBlock(data, &info)) return versionError("[BPortal Version] VerQueryValueRoot failed");
  char text[64];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF,
                info.FileVersionLS >> 16, info.FileVersionLS & 0xFFFF);
  version->version = text;
  return base::Status::Ok();
}

void HandleVersion(const http::Request&, http::Response& response) {
  BistroPortalVersion version;
  if (base::Status s = GetVersionInfo(&version); !s.ok()) {
    response.body = s.text();
    return;
  }
  response.body = nlohmann::json{{"version", version.version}}.dump();
}

}  // namespace halvane::bistro
