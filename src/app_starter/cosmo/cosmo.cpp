/*
 * Signs on and starts Cosmo, or opens its installation page when the program is not installed.
 * Start exchanges the token for parameters and passes them to StartCosmo, which picks one of the
 * two ways by looking for a marker file. Failures are logged where they occur and returned to the
 * caller.
 */
#include "app_starter/cosmo/cosmo.h"

#include "app_starter/sign_on.h"
#include "platform/environment.h"
#include "platform/file_status.h"
#include "platform/process.h"

namespace halvane::cosmo {

base::Status ValidateToken(const config::Services& services, const std::string& identifier,
                           const std::string& token, CosmoParams* params) {
  // Each pair names a field of the answer and the string that receives it.
  return app_starter::FetchSignOnParams(services, identifier, token,
                                        {{"username", &params->username},
                                         {"password", &params->password},
                                         {"expedient", &params->expedient}});
}

base::Status StartCosmo(const config::Services& services, const CosmoParams& params) {
  log::Log& log = services.log;
  std::string folder =
      platform::JoinPath(platform::GetEnvOrEmpty("HOMEDRIVE") + platform::PathSeparator(), "QTA Cosmo");
  // Only a definite kMissing leads to the installation page. With any other state, such as one
  // that could not be determined, the program is tried and reports its own failure.
  if (platform::StatPath(platform::JoinPath(folder, "qta.cosmo.1")) == platform::PathState::kMissing) {
    log.Info({"[COSMO] installation required"});
    base::Status s =
        platform::OpenAddress(services.configuration.CentralBaseUrl() + "/cdn/installer/cosmo/installation.html");
    if (!s.ok()) log.Warning({"[COSMO] unable to open installation page", s.text()});
    return s;
  }
  // This blocks until the program ends, so a non-zero exit status is also logged and returned. The
  // log line holds the status text and not the arguments, which include the password.
  base::Status s = platform::RunProgram(platform::JoinPath(folder, "TFOstarter.exe"),
                                        {"username=" + params.username, "passwort=" + params.password,
                                         "expedient=" + params.expedient});
  if (!s.ok()) log.Warning({"[COSMO] unable to execute", s.text()});
  return s;
}

base::Status Start(const config::Services& services, const std::string& identifier, const std::string& token) {
  CosmoParams params;
  if (base::Status s = ValidateToken(services, identifier, token, &params); !s.ok()) {
    services.log.Warning({"[COSMO] invalid token", s.text()});
    return s;
  }
  return StartCosmo(services, params);
}

}  // namespace halvane::cosmo
