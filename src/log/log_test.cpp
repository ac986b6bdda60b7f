#include "log/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "net/http_client.h"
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

TEST(LogTest, ProblemReportsTheErrorAndWritesTheWarning) {
  support::FakeHttpServer service;
  net::HttpClient http;
  report::Reporter reporter(&http,
                            "http://0123456789abcdef0123456789abcdef:fedcba9876543210fedcba9876543210@127.0.0.1:" +
                                std::to_string(service.Port()) + "/7");
  support::LogCapture capture;
  Log log(&reporter);
  log.Open(capture.Path());
  log.Problem(base::Status::Error(base::Code::kIo, "disk full"), {"[CRS TRANSFER] upload failed:", "disk full"});
  EXPECT_TRUE(capture.Has("[WARNING] [CRS TRANSFER] upload failed: disk full "));
  ASSERT_TRUE(service.WaitForRequests(1, 10));
  EXPECT_NE(std::string::npos, service.Received()[0].body.find("disk full"));
}

}  // namespace
}  // namespace halvane::log
