#include "app_starter/bistro/bistro.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "app_starter/sign_on.h"
#include "platform/environment.h"
#include "platform/file_version.h"
#include "platform/process.h"

namespace halvane::bistro {

Bistro::Bistro(const config::Services& services) : services_(services) {}

base::Status Bistro::VersionError(std::string_view text) {
  return base::Status::Error(base::Code::kIo, errors_.Make(text));
}

base::Status Bistro::ValidateToken(const std::string& identifier, const std::string& token, BistroParams* params) {
  return app_starter::FetchSignOnParams(services_, identifier, token,
                                        {{"agency", &params->agency}, {"hash", &params->hash}});
}

base::Status Bistro::OpenStartAddress(const BistroParams& params) {
  // The hash is the last part of the address, so this prefix can be logged as it is and completed
  // only for the hand-over.
  const std::string without_hash = "bistroportal://webstart|" + params.agency + "|";
  services_.log.Info({without_hash});
  base::Status s = platform::OpenAddress(without_hash + params.hash);
  if (!s.ok()) services_.log.Warning({"unable to start bistro: " + s.text()});
  return s;
}

base::Status Bistro::Start(const std::string& identifier, const std::string& token) {
  BistroParams params;
  // A failed check returns here, so no address is opened with empty or partial parameters.
  if (base::Status s = ValidateToken(identifier, token, &params); !s.ok()) {
    services_.log.Warning({"[BISTRO] invalid token", s.text()});
    return s;
  }
  return OpenStartAddress(params);
}

base::Status Bistro::GetVersionInfo(BistroPortalVersion* version) {
  std::string path =
      platform::JoinPath(platform::JoinPath(platform::GetEnvOrEmpty("PROGRAMFILES"), "BistroPortal"),
                         "BPortal.exe");
  // A size of zero means failure, which includes a missing program file.
  uint32_t size = platform::FileVersionInfoSize(path);
  if (size == 0) return VersionError("[BPortal Version] GetFileVersionInfoSize failed");
  std::string data;
  if (!platform::ReadFileVersionInfo(path, size, &data).ok()) {
    return VersionError("[BPortal Version] GetFileVersionInfo failed");
  }
  platform::FixedFileInfo info;
  if (!platform::QueryRootBlock(data, &info)) return VersionError("[BPortal Version] VerQueryValueRoot failed");
  // Four 16-bit numbers with three dots take at most 23 characters and the NUL, so the text always
  // fits.
  char text[64];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", info.file_version_ms >> 16, info.file_version_ms & 0xFFFF,
                info.file_version_ls >> 16, info.file_version_ls & 0xFFFF);
  version->version = text;
  return base::Status::Ok();
}

void Bistro::HandleVersion(const http::Request&, http::Response& response) {
  BistroPortalVersion version;
  if (base::Status s = GetVersionInfo(&version); !s.ok()) {
    // The text holds NUL and control bytes from the identifier, so it must be handled by length
    // and not as a C string.
    response.body = s.text();
    return;
  }
  // No type set: the JSON goes out as text/plain, kept for callers (README "Kept for callers").
  response.body = nlohmann::json{{"version", version.version}}.dump();
}

}  // namespace halvane::bistro
