#include "app_starter/sabre_red/sabre_red.h"

#include <cstdio>
#include <filesystem>

#include "app_starter/sabre_red/starter_file.h"
#include "app_starter/sign_on.h"
#include "config/settings.h"
#include "net/http_client.h"
#include "log/log.h"
#include "platform/environment.h"
#include "platform/file_status.h"
#include "platform/process.h"

namespace halvane::sabre_red {

void SabreRedParams::GetWebserviceToken() {
  const config::Settings& settings = config::GetSettings();
  net::HttpRequest request;
  // Key and terminal each stay one path segment, whatever they hold.
  request.url = settings.sabre_token_url + "/" + net::PathSegmentEscape(settings.sabre_access_key) +
                "/sabre-red/generate-token/terminalId/" + net::PathSegmentEscape(Terminal);
  net::HttpResponse response;
  if (base::Status s = net::Fetch(request, &response); !s.ok()) {
    log::Warning({"[SABRE RED] unable to get token:", s.text()});
    return;
  }
  token = std::move(response.body);
}

base::Status validateToken(const std::string& identifier, const std::string& token, SabreRedParams* params) {
  return app_starter::fetchSignOnParams(identifier, token,
                                        {{"terminal", &params->Terminal},
                                         {"username", &params->Username},
                                         {"pcc", &params->Pcc},
                                         {"Token", &params->token}});
}

namespace {

// Downloads the starter and puts it in place once it passed the checksum.
base::Status renewStarter(const std::string& starter) {
  std::string downloaded;
  if (base::Status s = install(starter, &downloaded); !s.ok()) {
    log::Warning({"[SABRE RED] unable to download installer file", s.text()});
    return s;
  }
  if (base::Status s = checkAgainstChecksum(downloaded); !s.ok()) {
    std::remove(downloaded.c_str());
    log::Warning({"[SABRE RED] downloaded installer file rejected:", s.text()});
    return s;
  }
  if (base::Status s = putInPlace(downloaded, starter); !s.ok()) {
    std::remove(downloaded.c_str());
    log::Warning({"[SABRE RED] unable to download installer file", s.text()});
    return s;
  }
  return base::Status::Ok();
}

}  // namespace

base::Status startWithParams(SabreRedParams params, const std::string& workspace) {
  params.GetWebserviceToken();
  const std::string starter = platform::JoinPath(workspace, "SabreRedStarter.exe");
  const std::string profile = platform::JoinPath(
      platform::JoinPath(platform::JoinPath(workspace, "Profiles"), params.Pcc + "_" + params.Username), "mysabre.exe");
  const std::string install_flag = platform::StatPath(profile) == platform::PathState::kExists ? " i" : "";

  if (updateRequired(starter)) {
    if (base::Status s = renewStarter(starter); !s.ok()) return s;
  }
  log::Info({"[SABRE RED] execute:", starter + install_flag});
  base::Status s = platform::RunProgram(starter, {params.token, install_flag});
  if (!s.ok()) log::Warning({"[SABRE RED] unable to execute", s.text()});
  return s;
}

base::Status Start(const std::string& identifier, const std::string& token) {
  const std::string workspace = workspacePath();
  if (platform::StatPath(workspace) == platform::PathState::kMissing) {
    log::Info({"[SABRE RED] workspace does not exist. try to create"});
    std::error_code ec;
    std::filesystem::create_directories(workspace, ec);
    if (ec) log::Warning({"[SABRE RED] error creating workspace", ec.message()});
  }
  SabreRedParams params;
  if (base::Status s = validateToken(identifier, token, &params); !s.ok()) {
    log::Warning({"[SABRE RED] invalid token", s.text()});
    return s;
  }
  return startWithParams(std::move(params), workspace);
}

}  // namespace halvane::sabre_red
