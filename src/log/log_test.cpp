#include "log/log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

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
  std::string path = ::testing::TempDir() + "halvane-log-test.log";
  std::ofstream(path) << "line of an earlier run\n";
  InitAt(path);
  std::vector<std::thread> tasks;
  for (int t = 0; t < 4; ++t) {
    tasks.emplace_back([t] {
      for (int i = 0; i < 200; ++i) Warning({"task", std::to_string(t), std::string(100, 'x')});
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

}  // namespace
}  // namespace halvane::log
