#pragma once

#include <optional>
#include <string>

#include "config/services.h"
#include "targets/target.h"

namespace halvane::ostra_client {

// Hands booking data to the Ostra import of the central services: one POST
// over HTTPS of the form "token", "xml" to "/ostra/import/". Any answer counts
// as delivered and its body is logged. Safe for concurrent calls, which share
// the program's outgoing client, services.http.
class OstraClient : public targets::Interface {
 public:
  explicit OstraClient(const config::Services& services);

  // 401 "Unauthorized" for an empty token (nothing sent); 404 "Unable to
  // connect to local Ostra" (and an error report) when no answer arrives.
  std::optional<targets::Error> Handle(const std::string& token, const std::string& data) override;

 private:
  const config::Services& services_;
};

// Sets every application attribute with a value of ASCII letters in either
// kind of quotes to application="ostra"; all other text stays byte for byte.
std::string RewriteApplication(const std::string& data);

}  // namespace halvane::ostra_client
