/*
 * Trades the token for a username, password and expedient, then runs TFOstarter.exe with them as
 * arguments. When the file qta.cosmo.1 is missing from the program's folder, the installation page
 * is opened instead and the status of that goes back, so Ok from Start can also mean that only the
 * page was opened.
 */
#include "app-starter/cosmo/cosmo.h"

#include "app-starter/sign_on.h"
#include "config/configuration.h"
#include "logger/log.h"
#include "platform/environment.h"
#include "platform/file_status.h"
#include "platform/process.h"

namespace cosmo {

helper::Status validateToken(const std::string& identifier, const std::string& token, CosmoParams* params) {
  return app_starter::fetchSignOnParams(identifier, token,
                                        {{"username", &params->Username},
                                         {"password", &params->Password},
                                         {"expedient", &params->Expedient}});
}

helper::Status startCosmo(const CosmoParams& params) {
  // HOMEDRIVE holds a bare drive such as "C:", which Windows takes as the current directory on
  // that drive; the added separator makes the path start at the root.
  std::string folder =
      platform::JoinPath(platform::GetEnvOrEmpty("HOMEDRIVE") + platform::PathSeparator(), "QTA Cosmo");
  // Only kMissing leads to the installation page. With any other state the program is tried, and a
  // failure shows up in the warning below.
  if (platform::StatPath(platform::JoinPath(folder, "qta.cosmo.1")) == platform::PathState::kMissing) {
    logger::Info({"[COSMO] installation required"});
    helper::Status s = platform::OpenAddress(config::CentralBaseUrl() + "/cdn/installer/cosmo/installation.html");
    if (!s.ok()) logger::Warning({"[COSMO] unable to open installation page", s.text()});
    return s;
  }
  helper::Status s = platform::RunProgram(platform::JoinPath(folder, "TFOstarter.exe"),
                                          {"username=" + params.Username, "passwort=" + params.Password,
                                           "expedient=" + params.Expedient});
  if (!s.ok()) logger::Warning({"[COSMO] unable to execute", s.text()});
  return s;
}

helper::Status Start(const std::string& identifier, const std::string& token) {
  CosmoParams params;
  if (helper::Status s = validateToken(identifier, token, &params); !s.ok()) {
    logger::Warning({"[COSMO] invalid token", s.text()});
    return s;
  }
  return startCosmo(params);
}

}  // namespace cosmo
