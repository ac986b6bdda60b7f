#include "log/log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "log/peer_limit.h"
#include "net/curl_http_client.h"
#include "report/error_report.h"
#include "support/fake_http_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace halvane::log {
namespace {

TEST(LogTest, PartsAreEachFollowedByOneBlank) {
  struct Case {
    std::initializer_list<std::string_view> parts;
    std::string want;
  } const kCases[] = {
      {{""}, "[INFO]  "},
      {{"[START] tcp listener", "15001"}, "[INFO] [START] tcp listener 15001 "},
      {{"Error accepting: ", "closed"}, "[INFO] Error accepting:  closed "},
      {{}, "[INFO] "},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, FormatLine("[INFO] ", c.parts)) << c.want;
}

TEST(LogTest, FileIsEmptiedAndLinesFromManyTasksStayWhole) {
  support::TempDir dir;
  std::string path = dir.File("halvane.log");
  std::ofstream(path) << "line of an earlier run\n";
  Log log(nullptr);
  log.Open(path);
  std::vector<std::thread> tasks;
  for (int t = 0; t < 4; ++t) {
    tasks.emplace_back([t, &log] {
      for (int i = 0; i < 200; ++i) log.Warning({"task", std::to_string(t), std::string(100, 'x')});
    });
  }
  for (auto& task : tasks) task.join();

  std::ifstream in(path);
  std::string line;
  int count = 0;
  const std::regex kLine(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \[WARNING\] task [0-3] x{100} )");
  while (std::getline(in, line)) {
    EXPECT_TRUE(std::regex_match(line, kLine)) << line;
    ++count;
  }
  EXPECT_EQ(800, count);
}

// An error-report service on loopback and a reporter that delivers to it.
struct ReportService {
  support::FakeHttpServer service;
  net::CurlHttpClient http;
  base::BlockingPool pool;
  report::Reporter reporter{&http, pool,
                            "http://0123456789abcdef0123456789abcdef:fedcba9876543210fedcba9876543210@"
                            "127.0.0.1:" +
                                std::to_string(service.Port()) + "/7"};
};

TEST(LogTest, ProblemReportsTheErrorAndWritesTheWarning) {
  ReportService reports;
  support::FakeHttpServer& service = reports.service;
  report::Reporter& reporter = reports.reporter;
  support::LogCapture capture;
  Log log(&reporter);
  log.Open(capture.Path());
  log.Problem(base::Status::Error(base::Code::kIo, "disk full"), {"[CRS TRANSFER] upload failed:", "disk full"});
  EXPECT_TRUE(capture.Has("[WARNING] [CRS TRANSFER] upload failed: disk full "));
  ASSERT_TRUE(service.WaitForRequests(1, 10));
  EXPECT_NE(std::string::npos, service.Received()[0].body.find("disk full"));
}

// A log whose clock stands still until the test moves it.
struct StoppedClock {
  PeerLimit::TimePoint now{};
  Log::Clock Clock() {
    return [this] { return now; };
  }
};

std::string Numbered(std::string_view text, int i) { return std::string(text) + " " + std::to_string(i); }

TEST(LogTest, PeerLinesAreLimitedPerKindWithinTheKindsOwnMinute) {
  using std::chrono::seconds;
  support::LogCapture capture;
  StoppedClock clock;
  Log log(nullptr, Log::kDefaultFileLimit, clock.Clock());
  log.Open(capture.Path());

  for (int i = 0; i < 25; ++i) log.SendFromPeer("tls", Numbered("tls", i));
  clock.now += seconds(30);
  for (int i = 0; i < 12; ++i) log.SendFromPeer("page", Numbered("page", i));
  clock.now += seconds(29);
  log.Info({"59 s"});
  clock.now += seconds(1);
  log.Info({"60 s"});
  log.SendFromPeer("page", "page still in its minute");
  log.SendFromPeer("tls", "tls in a new minute");
  clock.now += seconds(30);
  log.SendFromPeer("page", "page in a new minute");

  std::vector<std::string> want;
  for (int i = 0; i < 10; ++i) want.push_back(Numbered("tls", i));
  for (int i = 0; i < 10; ++i) want.push_back(Numbered("page", i));
  want.insert(want.end(), {
                              "[INFO] 59 s ",
                              R"([WARNING] 15 lines like "tls" left out in one minute )",
                              "[INFO] 60 s ",
                              "tls in a new minute",
                              R"([WARNING] 3 lines like "page" left out in one minute )",
                              "page in a new minute",
                          });
  EXPECT_EQ(want, capture.Lines());
}

TEST(LogTest, KindsBeyondTheTableShareOneMinute) {
  support::LogCapture capture;
  StoppedClock clock;
  Log log(nullptr, Log::kDefaultFileLimit, clock.Clock());
  log.Open(capture.Path());
  const int kinds = static_cast<int>(PeerLimit::kMaxKinds) + 15;
  for (int i = 0; i < kinds; ++i) log.SendFromPeer(Numbered("kind", i), Numbered("line", i));
  clock.now += std::chrono::minutes(1);
  log.Info({"later"});

  std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(PeerLimit::kMaxKinds + 10 + 2, lines.size());
  EXPECT_EQ(Numbered("line", PeerLimit::kMaxKinds + 9), lines[PeerLimit::kMaxKinds + 9]);
  EXPECT_EQ(R"([WARNING] 5 lines like "other kinds" left out in one minute )", lines[lines.size() - 2]);
}

TEST(LogTest, ProblemFromPeerLeftOutSendsNoReport) {
  ReportService reports;
  support::FakeHttpServer& service = reports.service;
  report::Reporter& reporter = reports.reporter;
  support::LogCapture capture;
  StoppedClock clock;
  Log log(&reporter, Log::kDefaultFileLimit, clock.Clock());
  log.Open(capture.Path());
  for (int i = 10; i < 22; ++i) {
    std::string text = Numbered("handshake failed", i);
    log.ProblemFromPeer("page handshake", base::Status::Error(base::Code::kNetwork, text), {text});
  }
  log.Problem(base::Status::Error(base::Code::kIo, "the last report"), {"the last report"});

  // One worker delivers the reports in order: when the eleventh is the last
  // one sent, the left-out ones never went.
  ASSERT_TRUE(service.WaitForRequests(11, 10));
  EXPECT_NE(std::string::npos, service.Received()[10].body.find("the last report"));
  std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(11u, lines.size());
  EXPECT_EQ("[WARNING] handshake failed 19 ", lines[9]);
}

TEST(LogTest, PlainLinesAreNotLimitedButTheFileStopsAtItsBound) {
  constexpr std::uint64_t kLimit = 8192;
  const std::string last = "[WARNING] the log file reached its limit of 8192 bytes; further lines are left out ";
  const std::string info = "[INFO] " + std::string(72, 'i') + " ";
  const std::string warning = "[WARNING] " + std::string(69, 'w') + " ";
  const std::string plain(79, 's');
  const std::string peer(79, 'p');
  support::LogCapture capture;
  Log log(nullptr, kLimit);
  log.Open(capture.Path());
  // Every line takes 100 bytes with its date, time and line feed.
  for (int i = 0; i < 30; ++i) {
    log.Info({std::string(72, 'i')});
    log.Warning({std::string(69, 'w')});
    log.Send(plain);
    log.SendFromPeer("peer", peer);
  }

  std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ((kLimit - (20 + last.size() + 1)) / 100 + 1, lines.size());
  EXPECT_EQ(last, lines.back());
  lines.pop_back();
  for (const std::string& text : {info, warning, plain}) EXPECT_GT(std::ranges::count(lines, text), 20) << text;
  EXPECT_EQ(10, std::ranges::count(lines, peer));
  EXPECT_LE(std::filesystem::file_size(capture.Path()), kLimit);

  log.Open(capture.Path());
  log.Info({"a new count"});
  EXPECT_EQ(std::vector<std::string>{"[INFO] a new count "}, capture.Lines());
}

TEST(LogTest, LastTwentyWarningsStayInMemoryPastTheFilesBound) {
  support::LogCapture capture;
  Log log(nullptr, 4096);
  log.Open(capture.Path());
  for (int i = 0; i < 100; ++i) {
    log.Info({Numbered("info", i)});
    log.Warning({Numbered("warning", i)});
  }

  std::vector<std::string> kept = log.RecentWarnings();
  ASSERT_EQ(Log::kRecentWarnings, kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    // Each keeps its date and time, as in the file: "2026/12/18 11:30:44 ".
    EXPECT_TRUE(std::regex_match(kept[i], std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \[WARNING\] .*)")))
        << kept[i];
    EXPECT_EQ(Numbered("[WARNING] warning", static_cast<int>(80 + i)) + " ", kept[i].substr(20));
  }
  EXPECT_EQ(std::string::npos, capture.Lines().back().find("warning 99"));
}

}  // namespace
}  // namespace halvane::log
