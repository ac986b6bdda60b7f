#pragma once

#include <string>

#include "base/status.h"

namespace halvane::sabre_red {

// Sign-on parameters of Sabre Red; a field the answer lacks stays empty. An
// answer key "token" (any case) fills Token, which GetWebserviceToken
// replaces when the token service answers.
struct SabreRedParams {
  std::string Terminal;
  std::string Username;
  std::string Pcc;
  std::string token;

  // Fetches the web-service token for Terminal from the token service and
  // stores the answer body, byte for byte, in Token. When no answer arrives
  // the failure is logged and Token keeps its value.
  void GetWebserviceToken();
};

// Prepares the workspace "<home>/Halvane", makes the sign-on check, fetches
// the web-service token, renews the starter program when its digest differs
// from the published checksum, and runs it with the token and the install
// flag (" i" when the user's profile program exists, else empty), waiting
// until it ends. A renewed starter runs only after it passed the checksum.
// Returns the first failed step's error; each failure is logged.
base::Status Start(const std::string& identifier, const std::string& token);

// Exchanges identifier and token for the parameters at the central sign-on
// service. Writes no log line.
base::Status validateToken(const std::string& identifier, const std::string& token, SabreRedParams* params);

// The part of Start after the sign-on check, in a workspace that is ready.
base::Status startWithParams(SabreRedParams params, const std::string& workspace);

}  // namespace halvane::sabre_red
