#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace halvane::support {

// A self-signed certificate made at run time, for TLS peers in unit tests.
struct TestCertificate {
  std::string cert_pem;
  std::string key_pem;
};

// Makes a P-256 key and a certificate for `host` (common name and DNS name),
// valid until `not_after`, by default for a day. Aborts the test program when
// OpenSSL fails.
TestCertificate MakeTestCertificate(const std::string& host,
                                    std::optional<std::chrono::system_clock::time_point> not_after = std::nullopt);

}  // namespace halvane::support
