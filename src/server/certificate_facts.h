#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/ssl/context.hpp>

#include "server/certificate_check.h"

namespace halvane::server {

// What a support person needs to know of a certificate in use.
struct CertificateFacts {
  std::string subject;                         // "CN=localhost"
  std::vector<std::string> alternative_names;  // "DNS:localhost", "IP:127.0.0.1"
  std::string not_after;                       // "2027-01-05T12:00:00Z"
  Expiry expiry;
  // Empty when the certificate is valid for the host; else why not.
  std::string host_problem;
};

// The facts of the certificate in `context` for `host`, seen from `now`;
// nullopt when the context holds no certificate.
std::optional<CertificateFacts> FactsOf(boost::asio::ssl::context& context, const std::string& host,
                                        std::chrono::system_clock::time_point now);

}  // namespace halvane::server
