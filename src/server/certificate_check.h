#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/ssl/context.hpp>

#include "base/status.h"

namespace halvane::server {

// A certificate that ends within this many days is warned about.
inline constexpr int kExpiryWarningDays = 30;

// When a certificate ends, seen from one moment.
struct Expiry {
  std::chrono::system_clock::time_point end;
  std::string date;   // the day it ends, in UTC: "2027-01-05"
  int days_left = 0;  // calendar days (UTC) from the moment to that day; negative once past
  bool expired = false;
};

// The end of the certificate in `context` seen from `now`; nullopt when the
// context holds no certificate.
std::optional<Expiry> ExpiryOf(boost::asio::ssl::context& context, std::chrono::system_clock::time_point now);

// "expires on 2027-01-05 (in 18 days)", or "expired on 2027-01-05 (3 days ago)".
std::string DescribeExpiry(const Expiry& expiry);

// Ok when the certificate in `context` is valid for `host` (a name of its
// alternative names, or its common name when it has none); otherwise a kTls
// error that says which names it holds.
base::Status CheckHost(boost::asio::ssl::context& context, const std::string& host);

// The warnings that the certificate in `context` gives at `now`: it ends
// within kExpiryWarningDays, it has ended, it is not valid for `host`. Each
// is a kTls error whose text is its warning line. None when all is well, or
// when the context holds no certificate (its load has been reported).
std::vector<base::Status> CertificateWarnings(boost::asio::ssl::context& context, const std::string& host,
                                              std::chrono::system_clock::time_point now);

}  // namespace halvane::server
