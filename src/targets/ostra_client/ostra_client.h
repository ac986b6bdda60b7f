#pragma once

#include <memory>
#include <optional>
#include <string>

#include "targets/error.h"
#include "targets/http_client.h"

namespace halvane::ostra_client {

// Hands booking data to the Ostra import of the central services: one POST
// over HTTPS of the form "token", "xml" to "/ostra/import/". Any answer counts
// as delivered and its body is logged. Safe for concurrent calls; the HTTP
// client is made on the first call and shared by all later ones.
class OstraClient : public targets::Interface {
 public:
  explicit OstraClient(targets::HttpClientFactory make_client = targets::NewHttpClient);

  // 401 "Unauthorized" for an empty token (nothing sent); 404 "Unable to
  // connect to local Ostra" (and an error report) when no answer arrives.
  std::optional<targets::Error> Handle(const std::string& token, const std::string& data) override;

 private:
  targets::LazyHttpClient httpClient_;
};

std::unique_ptr<OstraClient> New();

// Sets every application attribute with a value of ASCII letters in either
// kind of quotes to application="ostra"; all other text stays byte for byte.
std::string rewriteApplication(const std::string& data);

}  // namespace halvane::ostra_client
