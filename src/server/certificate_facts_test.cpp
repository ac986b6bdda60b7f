/*
 * Checks FactsOf on a certificate for localhost that is loaded from temporary files. One loaded
 * context is asked about its own host and about a foreign one, and a context whose load failed
 * must give no facts. The moment is fixed, so the dates can be compared as text.
 */
#include "server/certificate_facts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "server/tls_context.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"

namespace halvane::server {
namespace {

using namespace std::chrono;

TEST(CertificateFactsTest, NamesDatesAndHostOfTheCertificateInUse) {
  const system_clock::time_point now = sys_days{2026y / 12 / 18} + 12h;
  support::TempDir temp;
  // Ten days after noon on 18 December is noon on 28 December, which gives both the not_after text
  // and days_left below.
  support::TestCertificate certificate = support::MakeTestCertificate("localhost", now + days(10));
  std::ofstream(temp.File("cert.pem")) << certificate.cert_pem;
  std::ofstream(temp.File("key.pem")) << certificate.key_pem;
  base::Status status;
  auto context = MakeTlsContext(temp.File("cert.pem"), temp.File("key.pem"), &status);
  ASSERT_TRUE(status.ok()) << status.text();

  std::optional<CertificateFacts> facts = FactsOf(*context, "localhost", now);
  ASSERT_TRUE(facts);
  EXPECT_EQ("CN=localhost", facts->subject);
  EXPECT_EQ(std::vector<std::string>{"DNS:localhost"}, facts->alternative_names);
  EXPECT_EQ("2026-12-28T12:00:00Z", facts->not_after);
  EXPECT_EQ(10, facts->expiry.days_left);
  EXPECT_FALSE(facts->expiry.expired);
  EXPECT_EQ("", facts->host_problem);

  // The text comes straight from CheckHost, so it lacks the expiry part that CertificateWarnings
  // adds to it.
  EXPECT_EQ("TLS certificate is not valid for other.example: it is for localhost",
            FactsOf(*context, "other.example", now)->host_problem);

  auto empty = MakeTlsContext(temp.File("missing.pem"), temp.File("missing.key"), &status);
  EXPECT_FALSE(FactsOf(*empty, "localhost", now));
}

}  // namespace
}  // namespace halvane::server
