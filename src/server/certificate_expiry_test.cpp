/*
 * Checks that Start logs an expiry warning based on the injected clock. A certificate is loaded
 * from temporary files into a slot, and the captured log is read straight after Start. The daily
 * repeat is not exercised.
 */
#include "server/certificate_expiry.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/io_threads.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"

namespace halvane::server {
namespace {

using namespace std::chrono;

TEST(CertificateExpiryTest, WarnsAtStartByTheGivenClock) {
  // Whatever the real date, the clock says the certificate ends in ten days.
  const system_clock::time_point end = sys_days{2036y / 1 / 5} + 12h;
  support::TestCertificate certificate = support::MakeTestCertificate("local.halvane.example", end);
  support::TempDir temp;
  std::ofstream(temp.File("cert.pem")) << certificate.cert_pem;
  std::ofstream(temp.File("key.pem")) << certificate.key_pem;
  base::Status status;
  auto slot =
      std::make_shared<TlsContextSlot>(MakeTlsContext(temp.File("cert.pem"), temp.File("key.pem"), &status));
  ASSERT_TRUE(status.ok()) << status.text();

  support::LogCapture log;
  support::IoThreads io(1);
  // The clock stands ten days before the end, at noon on 2035-12-26, which gives the "in 10 days"
  // below. Being declared after `io` and `log`, `expiry` is destroyed before them.
  CertificateExpiry expiry(io.Io(), log.Log(), slot, "local.halvane.example", [end] { return end - days(10); });
  expiry.Start();
  // No wait is needed here, since Start runs its first check before it returns.
  EXPECT_EQ(log.Lines(),
            std::vector<std::string>{
                "[WARNING] TLS certificate for local.halvane.example expires on 2036-01-05 (in 10 days) "});
  expiry.Stop();
}

}  // namespace
}  // namespace halvane::server
