#include "app_starter/cosmo/cosmo.h"

#include "app_starter/sign_on.h"
#include "config/configuration.h"
#include "log/log.h"
#include "platform/environment.h"
#include "platform/file_status.h"
#include "platform/process.h"

namespace halvane::cosmo {

base::Status validateToken(const std::string& identifier, const std::string& token, CosmoParams* params) {
  return app_starter::fetchSignOnParams(identifier, token,
                                        {{"username", &params->Username},
                                         {"password", &params->Password},
                                         {"expedient", &params->Expedient}});
}

base::Status startCosmo(const CosmoParams& params) {
  std::string folder =
      platform::JoinPath(platform::GetEnvOrEmpty("HOMEDRIVE") + platform::PathSeparator(), "QTA Cosmo");
  if (platform::StatPath(platform::JoinPath(folder, "qta.cosmo.1")) == platform::PathState::kMissing) {
    log::Info({"[COSMO] installation required"});
    base::Status s = platform::OpenAddress(config::CentralBaseUrl() + "/cdn/installer/cosmo/installation.html");
    if (!s.ok()) log::Warning({"[COSMO] unable to open installation page", s.text()});
    return s;
  }
  base::Status s = platform::RunProgram(platform::JoinPath(folder, "TFOstarter.exe"),
                                          {"username=" + params.Username, "passwort=" + params.Password,
                                           "expedient=" + params.Expedient});
  if (!s.ok()) log::Warning({"[COSMO] unable to execute", s.text()});
  return s;
}

base::Status Start(const std::string& identifier, const std::string& token) {
  CosmoParams params;
  if (base::Status s = validateToken(identifier, token, &params); !s.ok()) {
    log::Warning({"[COSMO] invalid token", s.text()});
    return s;
  }
  return startCosmo(params);
}

}  // namespace halvane::cosmo
