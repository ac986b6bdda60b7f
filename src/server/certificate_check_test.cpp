/*
 * Checks which warnings a certificate gives for one host at one moment. Each case makes a
 * certificate that ends at an offset from the fixed kNow, writes it to disk, loads it through
 * MakeTlsContext and compares the texts from CertificateWarnings with the expected list. Since
 * kNow is passed in, the expected dates and day counts do not depend on the day the test runs.
 */
#include "server/certificate_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "server/tls_context.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"

namespace halvane::server {
namespace {

using namespace std::chrono;

// 18 December 2026, noon (UTC).
const system_clock::time_point kNow = sys_days{2026y / 12 / 18} + 12h;

class CertificateCheckTest : public ::testing::Test {
 protected:
  // Uses the same two file names on each call, so a case overwrites the files of the one before.
  // Each ofstream is a temporary that closes at the end of its statement, so the PEM text is
  // written out before MakeTlsContext reads it.
  std::unique_ptr<boost::asio::ssl::context> Context(const std::string& host, system_clock::time_point not_after) {
    support::TestCertificate certificate = support::MakeTestCertificate(host, not_after);
    std::ofstream(temp_.File("cert.pem")) << certificate.cert_pem;
    std::ofstream(temp_.File("key.pem")) << certificate.key_pem;
    base::Status status;
    auto context = MakeTlsContext(temp_.File("cert.pem"), temp_.File("key.pem"), &status);
    EXPECT_TRUE(status.ok()) << status.text();
    return context;
  }

  support::TempDir temp_;
};

TEST_F(CertificateCheckTest, WarnsOfAnEndingExpiredOrForeignCertificate) {
  struct Case {
    std::string host;
    system_clock::duration left;
    std::vector<std::string> warnings;
  };
  // The cases at 31 and 30 days lie on both sides of kExpiryWarningDays: 30 days from 18 December,
  // 13 to the end of the month and 17 more, is 2027-01-17 and warns. A foreign name is reported
  // even with 200 days left, and an expired foreign certificate gives two warnings, the expiry
  // first.
  const Case kCases[] = {
      {"local.halvane.example", days(200), {}},
      {"local.halvane.example", days(31), {}},
      {"local.halvane.example",
       days(30),
       {"TLS certificate for local.halvane.example expires on 2027-01-17 (in 30 days)"}},
      {"local.halvane.example",
       days(10),
       {"TLS certificate for local.halvane.example expires on 2026-12-28 (in 10 days)"}},
      // Later the same day: what is left is counted in calendar days.
      {"local.halvane.example", 11h, {"TLS certificate for local.halvane.example expires on 2026-12-18 (today)"}},
      {"local.halvane.example", -1h, {"TLS certificate for local.halvane.example expired on 2026-12-18 (today)"}},
      {"local.halvane.example",
       -days(1),
       {"TLS certificate for local.halvane.example expired on 2026-12-17 (1 day ago)"}},
      {"other.example",
       days(200),
       {"TLS certificate is not valid for local.halvane.example: it is for other.example; it expires on "
        "2027-07-06 (in 200 "
        "days)"}},
      {"other.example",
       -days(3),
       {"TLS certificate for local.halvane.example expired on 2026-12-15 (3 days ago)",
        "TLS certificate is not valid for local.halvane.example: it is for other.example; it expired on "
        "2026-12-15 (3 days "
        "ago)"}},
      // One level of wildcard covers the name.
      {"*.halvane.example", days(200), {}},
  };
  for (const Case& c : kCases) {
    auto context = Context(c.host, kNow + c.left);
    std::vector<std::string> texts;
    for (const base::Status& warning : CertificateWarnings(*context, "local.halvane.example", kNow)) {
      EXPECT_EQ(warning.code(), base::Code::kTls);
      texts.push_back(warning.text());
    }
    // Comparing whole vectors makes a missing, extra or reordered warning fail. The loop goes on
    // after a failure, so the message names the case.
    EXPECT_EQ(texts, c.warnings) << c.host << " " << duration_cast<hours>(c.left).count() << "h";
  }
}

TEST_F(CertificateCheckTest, AContextWithoutCertificateGivesNoWarning) {
  base::Status status;
  // The load fails, yet the context returned can still be dereferenced. Without a certificate the
  // two checks differ: CertificateWarnings stays silent, while CheckHost gives an error.
  auto context = MakeTlsContext(temp_.File("missing.pem"), temp_.File("missing.key"), &status);
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(CertificateWarnings(*context, "local.halvane.example", kNow).empty());
  EXPECT_FALSE(CheckHost(*context, "local.halvane.example").ok());
}

}  // namespace
}  // namespace halvane::server
