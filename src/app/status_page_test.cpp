#include "app/status_page.h"

#include <gtest/gtest.h>

#include <fstream>

#include <boost/asio/io_context.hpp>

#include "app/transfer.h"
#include "server/tls_context.h"
#include "support/fake_program.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"
#include "support/test_services.h"

namespace halvane::app {
namespace {

using namespace std::chrono;
using nlohmann::ordered_json;

// 18 December 2026, noon (UTC).
const system_clock::time_point kNow = sys_days{2026y / 12 / 18} + 12h;

config::Settings SettingsWithSecrets(const support::TempDir& temp) {
  config::Settings settings;
  settings.local_host = "localhost";
  settings.irisplus_host = "irisplus.localhost";
  settings.central_host = "127.0.0.1:1";
  settings.error_dsn = "https://dsn-public-secret:dsn-private-secret@127.0.0.1:1/42";
  settings.sabre_access_key = "sabre-access-secret";
  settings.update_key_file = temp.File("update-key-secret.pem");
  settings.tls_key_file = temp.File("tls-key-secret.pem");
  return settings;
}

// The program's components in a known state: a certificate 10 days from its
// end, a hosts file with one of its two names, a CRS directory that does
// not exist, nothing loaded, checked or started yet, two warnings logged.
class StatusPageTest : public testing::Test {
 protected:
  StatusPageTest() {
    std::ofstream(temp_.File("hosts")) << "127.0.0.1 localhost\n";
    support::TestCertificate certificate = support::MakeTestCertificate("localhost", kNow + days(10));
    std::ofstream(temp_.File("cert.pem")) << certificate.cert_pem;
    std::ofstream(temp_.File("key.pem")) << certificate.key_pem;
    base::Status status;
    tls_ = std::make_shared<server::TlsContextSlot>(
        server::MakeTlsContext(temp_.File("cert.pem"), temp_.File("key.pem"), &status));
    listeners_.Publish(nullptr, nullptr, tls_);
    services_.Configuration().SetToken("sign-on-token-secret");
    crs_transfer_.Init(4711, "DEMO:" + temp_.File("missing"));
    services_.Log().Log().Warning({"first <b>warning</b> & more"});
    services_.Log().Log().Info({"not a warning"});
  }

  support::TempDir temp_;
  support::ScopedEnv hosts_path_{"HOSTS_PATH", temp_.File("hosts")};
  const config::Settings settings_ = SettingsWithSecrets(temp_);
  support::TestServices services_{settings_};
  boost::asio::io_context network_;
  hosts::LocalHostNames hosts_{services_.Services()};
  update::SelfUpdate update_{services_.Services()};
  telephony::Telephony telephony_{services_.Services(), network_};
  crs_transfer::CrsTransfer crs_transfer_{services_.Services()};
  Transfer transfer_{services_.Services(), network_};
  RunningListeners listeners_;
  std::shared_ptr<server::TlsContextSlot> tls_;
  StatusPage page_{{settings_, services_.Configuration(), services_.Log().Log(), listeners_, hosts_, update_,
                    telephony_, crs_transfer_, transfer_.BrowserHub()},
                   [] { return kNow; }};
};

TEST_F(StatusPageTest, RecordShowsEachComponentsState) {
  ordered_json record = page_.Collect();
  EXPECT_EQ("1.26", record["version"]);
  EXPECT_EQ(ordered_json::parse(R"([
      {"name": "https", "address": "127.0.0.1", "port": 14999, "open": false},
      {"name": "tcpIntake", "address": "127.0.0.1", "port": 15001, "open": false}])"),
            record["listeners"]);
  EXPECT_EQ(ordered_json::parse(R"({"loaded": true, "subject": "CN=localhost",
      "alternativeNames": ["DNS:localhost"], "notAfter": "2026-12-28T12:00:00Z", "daysLeft": 10,
      "expired": false, "validFor": "localhost", "problem": ""})"),
            record["certificate"]);
  ordered_json hosts = record["hostsFile"];
  EXPECT_EQ(ordered_json::parse(R"([{"host": "localhost", "address": "127.0.0.1", "present": true},
      {"host": "irisplus.localhost", "address": "127.0.0.1", "present": false}])"),
            hosts["entries"]);
  EXPECT_EQ(ordered_json::parse(R"({"at": null, "loaded": false, "error": ""})"), record["centralConfiguration"]);
  EXPECT_EQ("not checked since the start", record["update"]["outcome"]);
  EXPECT_EQ(ordered_json::parse(R"({"monitor": "not started", "since": null, "lastError": ""})"),
            record["telephony"]);
  EXPECT_EQ(4711, record["crsTransfer"]["agentId"]);
  ASSERT_EQ(1u, record["crsTransfer"]["directories"].size());
  EXPECT_EQ("NOT FOUND", record["crsTransfer"]["directories"][0]["state"]);
  EXPECT_TRUE(record["crsTransfer"]["directories"][0]["lastUpload"].is_null());
  EXPECT_EQ(ordered_json::parse(R"({"https": 0, "webSocketPages": 0, "tcpIntake": 0})"), record["connections"]);
  // The CRS set-up warned before; info lines are not kept.
  std::vector<std::string> warnings = record["recentWarnings"];
  ASSERT_EQ(3u, warnings.size());
  EXPECT_NE(std::string::npos, warnings[0].find("[CRS TRANSFER] unable to watch directory")) << warnings[0];
  EXPECT_NE(std::string::npos, warnings[2].find("[WARNING] first <b>warning</b> & more")) << warnings[2];
  for (const std::string& line : warnings) EXPECT_EQ(std::string::npos, line.find("not a warning")) << line;

  // A replaced key pair shows at once.
  tls_->Set(nullptr);
  EXPECT_EQ(ordered_json::parse(R"({"loaded": false})"), page_.Collect()["certificate"]);
}

TEST_F(StatusPageTest, AnswersJsonOrEscapedHtmlAndNeverASecret) {
  struct Case {
    std::string accept;
    std::string content_type;
    std::string holds;
  };
  const Case kCases[] = {
      {"", "application/json", R"("recentWarnings":[")"},
      {"*/*", "application/json", R"(first \u003cb\u003ewarning\u003c/b\u003e \u0026 more)"},
      {"text/html,application/xhtml+xml,*/*;q=0.8", "text/html; charset=utf-8",
       "first &lt;b&gt;warning&lt;/b&gt; &amp; more"},
  };
  for (const Case& c : kCases) {
    http::Request request;
    request.method = "GET";
    request.path = "/status";
    if (!c.accept.empty()) request.headers.emplace_back("Accept", c.accept);
    http::Response response;
    page_.Handle(request, response);
    EXPECT_EQ(200, response.status);
    EXPECT_EQ(std::make_pair(std::string("Content-Type"), c.content_type), response.headers.back()) << c.accept;
    EXPECT_NE(std::string::npos, response.body.find(c.holds)) << c.accept << "\n" << response.body;
    EXPECT_EQ(std::string::npos, response.body.find("<b>")) << c.accept;
    EXPECT_EQ(std::string::npos, response.body.find("secret")) << c.accept << "\n" << response.body;
  }
}

}  // namespace
}  // namespace halvane::app
