/*
 * Leads from a sign-on to a finished run of the starter program. Start hands the parameters filled
 * by ValidateToken to StartWithParams, which swaps in the web-service token, renews the starter if
 * needed and runs it last. Trouble with the workspace or the token fetch is logged and passed
 * over, while a failed sign-on, renewal or run ends the start with its error.
 */
#include "app_starter/sabre_red/sabre_red.h"

#include "app_starter/sabre_red/starter_file.h"
#include "app_starter/sign_on.h"
#include "net/http_client.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/file_status.h"
#include "platform/process.h"

namespace halvane::sabre_red {

void SabreRedParams::GetWebserviceToken(const config::Services& services) {
  const config::Settings& settings = services.settings;
  net::HttpRequest request;
  // Key and terminal each stay one path segment, whatever they hold.
  request.url = settings.sabre_token_url + "/" + net::PathSegmentEscape(settings.sabre_access_key) +
                "/sabre-red/generate-token/terminalId/" + net::PathSegmentEscape(terminal);
  net::HttpResponse response;
  // The status code is not looked at: the body of a 500 answer becomes the token as well.
  if (base::Status s = services.http.Fetch(request, &response); !s.ok()) {
    services.log.Warning({"[SABRE RED] unable to get token:", s.text()});
    return;
  }
  token = std::move(response.body);
}

SabreRed::SabreRed(const config::Services& services) : services_(services) {}

base::Status SabreRed::ValidateToken(const std::string& identifier, const std::string& token,
                                     SabreRedParams* params) {
  // The values are written through these pointers during parsing, so an answer that fails halfway
  // can leave some fields filled. "Token" also accepts the key "token", since keys are matched
  // without regard to case when no exact one exists.
  return app_starter::FetchSignOnParams(services_, identifier, token,
                                        {{"terminal", &params->terminal},
                                         {"username", &params->username},
                                         {"pcc", &params->pcc},
                                         {"Token", &params->token}});
}

base::Status SabreRed::RenewStarter(const std::string& starter) {
  std::string downloaded;
  // Install removes its own file when it fails, so the removal here starts with the later steps.
  if (base::Status s = Install(services_, names_, starter, &downloaded); !s.ok()) {
    services_.log.Warning({"[SABRE RED] unable to download installer file", s.text()});
    return s;
  }
  if (base::Status s = CheckAgainstChecksum(services_, downloaded); !s.ok()) {
    // The result of the removal is dropped so that the caller gets the reason for the rejection.
    static_cast<void>(platform::RemoveFile(downloaded));
    services_.log.Warning({"[SABRE RED] downloaded installer file rejected:", s.text()});
    return s;
  }
  if (base::Status s = PutInPlace(downloaded, starter); !s.ok()) {
    static_cast<void>(platform::RemoveFile(downloaded));
    services_.log.Warning({"[SABRE RED] unable to download installer file", s.text()});
    return s;
  }
  return base::Status::Ok();
}

base::Status SabreRed::StartWithParams(SabreRedParams params, const std::string& workspace) {
  params.GetWebserviceToken(services_);
  const std::string starter = platform::JoinPath(workspace, "SabreRedStarter.exe");
  const std::string profile = platform::JoinPath(platform::JoinPath(platform::JoinPath(workspace, "Profiles"),
                                                                    params.pcc + "_" + params.username),
                                                 "mysabre.exe");
  // The blank belongs to the argument. Without a profile an empty string is still passed, so the
  // starter gets two arguments either way. For pcc "PCC" and username "user" the file looked for
  // is Profiles/PCC_user/mysabre.exe.
  const std::string install_flag = platform::StatPath(profile) == platform::PathState::kExists ? " i" : "";

  if (UpdateRequired(services_, starter)) {
    if (base::Status s = RenewStarter(starter); !s.ok()) return s;
  }
  // The line shows the program and the flag but leaves out the token, which must stay out of the
  // log.
  services_.log.Info({"[SABRE RED] execute:", starter + install_flag});
  base::Status s = platform::RunProgram(starter, {params.token, install_flag});
  if (!s.ok()) services_.log.Warning({"[SABRE RED] unable to execute", s.text()});
  return s;
}

base::Status SabreRed::Start(const std::string& identifier, const std::string& token) {
  const std::string workspace = WorkspacePath(services_.reporter);
  if (platform::StatPath(workspace) == platform::PathState::kMissing) {
    services_.log.Info({"[SABRE RED] workspace does not exist. try to create"});
    if (base::Status s = platform::CreateDirectories(workspace); !s.ok()) {
      services_.log.Warning({"[SABRE RED] error creating workspace", s.text()});
    }
  }
  SabreRedParams params;
  if (base::Status s = ValidateToken(identifier, token, &params); !s.ok()) {
    services_.log.Warning({"[SABRE RED] invalid token", s.text()});
    return s;
  }
  return StartWithParams(std::move(params), workspace);
}

}  // namespace halvane::sabre_red
