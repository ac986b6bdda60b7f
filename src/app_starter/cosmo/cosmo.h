#pragma once

#include <string>

#include "base/status.h"
#include "config/services.h"

namespace halvane::cosmo {

// Sign-on parameters of Cosmo; a field the answer lacks stays empty.
struct CosmoParams {
  std::string username;
  std::string password;
  std::string expedient;
};

// Makes the sign-on check and starts Cosmo with its parameters (see
// StartCosmo). A failed check is logged as "[COSMO] invalid token" and
// returned; nothing else happens then.
base::Status Start(const config::Services& services, const std::string& identifier, const std::string& token);

// Exchanges identifier and token for the parameters at the central sign-on
// service. Writes no log line.
base::Status ValidateToken(const config::Services& services, const std::string& identifier,
                           const std::string& token, CosmoParams* params);

// Runs "TFOstarter.exe" of the Cosmo folder ($HOMEDRIVE and the separator,
// joined with "QTA Cosmo") with "username=", "passwort=" and "expedient="
// arguments and waits until it ends. When the installation marker
// "qta.cosmo.1" is known to be missing, opens the central installation page
// with the default handler instead. Returns the error of the failed step.
base::Status StartCosmo(const config::Services& services, const CosmoParams& params);

}  // namespace halvane::cosmo
