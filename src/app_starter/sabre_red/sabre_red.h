#pragma once

#include <string>

#include "app_starter/sabre_red/starter_file.h"
#include "base/status.h"
#include "config/services.h"

namespace halvane::sabre_red {

// Sign-on parameters of Sabre Red; a field the answer lacks stays empty. An
// answer key "token" (any case) fills `token`, which GetWebserviceToken
// replaces when the token service answers.
struct SabreRedParams {
  std::string terminal;
  std::string username;
  std::string pcc;
  std::string token;

  // Fetches the web-service token for `terminal` from the token service and
  // stores the answer body, byte for byte, in `token`. When no answer arrives
  // the failure is logged and `token` keeps its value.
  void GetWebserviceToken(const config::Services& services);
};

// Starts Sabre Red; owns the names of the starter downloads.
class SabreRed {
 public:
  explicit SabreRed(const config::Services& services);

  // Prepares the workspace "<home>/Halvane", makes the sign-on check, fetches
  // the web-service token, renews the starter program when its digest differs
  // from the published checksum, and runs it with the token and the install
  // flag (" i" when the user's profile program exists, else empty), waiting
  // until it ends. A renewed starter runs only after it passed the checksum.
  // Returns the first failed step's error; each failure is logged.
  base::Status Start(const std::string& identifier, const std::string& token);

  // Exchanges identifier and token for the parameters at the central sign-on
  // service. Writes no log line.
  base::Status ValidateToken(const std::string& identifier, const std::string& token, SabreRedParams* params);

  // The part of Start after the sign-on check, in a workspace that is ready.
  base::Status StartWithParams(SabreRedParams params, const std::string& workspace);

 private:
  // Downloads the starter and puts it in place once it passed the checksum.
  base::Status RenewStarter(const std::string& starter);

  const config::Services& services_;
  DownloadNames names_;
};

}  // namespace halvane::sabre_red
