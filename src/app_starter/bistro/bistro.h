#pragma once

#include <string>

#include "app_starter/bistro/structured_error.h"
#include "base/status.h"
#include "config/services.h"
#include "http/request.h"

namespace halvane::bistro {

// Sign-on parameters of Bistro Portal; a field the answer lacks stays empty.
struct BistroParams {
  std::string agency;
  std::string hash;
};

// The installed program's file version, "major.minor.build.revision".
struct BistroPortalVersion {
  std::string version;
};

// Starts Bistro Portal and answers the version query.
class Bistro {
 public:
  explicit Bistro(const config::Services& services);

  // Makes the sign-on check and hands "bistroportal://webstart|<agency>|<hash>"
  // to the default handler, waiting only for the hand-over. Returns the failed
  // check ("[BISTRO] invalid token") or the failed hand-over, both logged.
  base::Status Start(const std::string& identifier, const std::string& token);

  // Exchanges identifier and token for the parameters at the central sign-on
  // service. Writes no log line.
  base::Status ValidateToken(const std::string& identifier, const std::string& token, BistroParams* params);

  // Hands the start address of these parameters to the default handler; the
  // logged address leaves the hash out.
  base::Status OpenStartAddress(const BistroParams& params);

  // Reads the file version of $PROGRAMFILES/BistroPortal/BPortal.exe. Errors
  // are structured errors (see StructuredErrors) naming the failed step.
  base::Status GetVersionInfo(BistroPortalVersion* version);

  // "/bistro/version": always 200; the body is {"version":"..."} or the error
  // text with its identifier. No content type is set and nothing is logged.
  void HandleVersion(const http::Request& request, http::Response& response);

 private:
  base::Status VersionError(std::string_view text);

  const config::Services& services_;
  StructuredErrors errors_;
};

}  // namespace halvane::bistro
