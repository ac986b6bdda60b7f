#include "app-starter/bistro/bistro.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "app-starter/bistro/structured_error.h"
#include "app-starter/sign_on.h"
#include "logger/log.h"
#include "platform/environment.h"
#include "platform/file_version.h"
#include "platform/process.h"

namespace bistro {

namespace {

helper::Status versionError(std::string_view text) {
  return helper::Status::Error("bistro", NewStructuredError(text));
}

}  // namespace

helper::Status validateToken(const std::string& identifier, const std::string& token, BistroParams* params) {
  return app_starter::fetchSignOnParams(identifier, token, {{"agency", &params->Agency}, {"hash", &params->Hash}});
}

helper::Status openStartAddress(const BistroParams& params) {
  // The hash is appended only in the OpenAddress call, so the info line shows the agency without
  // the hash.
  const std::string without_hash = "bistroportal://webstart|" + params.Agency + "|";
  logger::Info({without_hash});
  helper::Status s = platform::OpenAddress(without_hash + params.Hash);
  if (!s.ok()) logger::Warning({"unable to start bistro: " + s.text()});
  return s;
}

helper::Status Start(const std::string& identifier, const std::string& token) {
  BistroParams params;
  if (helper::Status s = validateToken(identifier, token, &params); !s.ok()) {
    logger::Warning({"[BISTRO] invalid token", s.text()});
    return s;
  }
  return openStartAddress(params);
}

helper::Status GetVersionInfo(BistroPortalVersion* version) {
  std::string path =
      platform::JoinPath(platform::JoinPath(platform::GetEnvOrEmpty("PROGRAMFILES"), "BistroPortal"), "BPortal.exe");
  // The size is asked for first because the read below needs it; zero counts as failure and ends
  // here.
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
  version->Version = text;
  return helper::Status::Ok();
}

void HandleVersion(const http_server::Request&, http_server::Response& response) {
  BistroPortalVersion version;
  if (helper::Status s = GetVersionInfo(&version); !s.ok()) {
    response.body = s.text();
    return;
  }
  response.body = nlohmann::json{{"version", version.Version}}.dump();
}

}  // namespace bistro
