#include "targets/amadeus_client/toma_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "support/loopback_listener.h"
#include "websocket/test_channel.h"

namespace halvane::amadeus_client {
namespace {

using websocket::Page;
using websocket::TestChannel;

// A bridge page that waits for "GET-TOMA" and then sends `answers`.
std::thread answerRequest(Page& page, std::vector<std::string> answers) {
  return std::thread([&page, answers] {
    for (;;) {
      std::vector<std::string> messages = page.read();
      if (messages.empty()) return;
      if (std::find(messages.begin(), messages.end(), "GET-TOMA") != messages.end()) break;
    }
    for (const std::string& answer : answers) page.send(answer);
  });
}

TEST(TomaReaderTest, ReturnsTheFirstAnswerRelayedAndEndsItsConnection) {
  support::LogCapture log;
  TestChannel channel;
  Page& bridge = channel.connect();
  std::thread page = answerRequest(bridge, {"TOMA:line 1\nline 2\n", "TOMA:second"});
  EXPECT_EQ(GetToma(channel.hub(), {"localhost", channel.port(), channel.ca_file()}), "line 1 line 2");
  page.join();
  EXPECT_TRUE(log.has("[INFO] [GET-TOMA] received message: TOMA:line 1 line 2 "));
  // Only the bridge page is left once the call has returned.
  EXPECT_TRUE(websocket::eventually([&] { return channel.hub().registered() == 1; }));
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find("[WARNING]"), std::string::npos) << line;
}

TEST(TomaReaderTest, FindsTheAnswerInAFrameOfJoinedMessages) {
  TestChannel channel;
  Page& bridge = channel.connect();
  // A broadcast with a line feed arrives as one frame of two lines.
  std::thread page([&] {
    std::vector<std::string> got;
    for (int i = 0; i < 5 && got != std::vector<std::string>{"GET-TOMA"}; ++i) got = bridge.read();
    channel.hub().Broadcast("booking\nTOMA:joined");
  });
  EXPECT_EQ(GetToma(channel.hub(), {"localhost", channel.port(), channel.ca_file()}), "joined");
  page.join();
}

TEST(TomaReaderTest, TimesOutWithoutAnAnswerInCapitals) {
  TestChannel channel;
  Page& bridge = channel.connect();
  std::thread page = answerRequest(bridge, {"toma:small letters", "GET-TOMA TOMA:not at the start"});
  EXPECT_EQ(GetToma(channel.hub(), {"localhost", channel.port(), channel.ca_file()}), "TIMEOUT");
  page.join();
}

TEST(TomaReaderTest, ConnectionThatCannotBeOpenedGivesEmptyText) {
  TestChannel channel;
  struct Case {
    const char* name;
    ChannelAddress address;
    const char* warning;
  };
  const Case kCases[] = {
      {"nothing listens", {"localhost", support::LoopbackListener::closedPort(), channel.ca_file()},
       "[WARNING] [GET-TOMA] Connection refused "},
      {"certificate not trusted", {"localhost", channel.port(), ""}, "[WARNING] [GET-TOMA] certificate verify failed"},
  };
  for (const Case& c : kCases) {
    support::LogCapture log;
    EXPECT_EQ(GetToma(channel.hub(), c.address), "") << c.name;
    ASSERT_EQ(log.lines().size(), 1u) << c.name;
    EXPECT_EQ(log.lines()[0].rfind(c.warning, 0), 0u) << log.lines()[0];
  }
}

}  // namespace
}  // namespace halvane::amadeus_client
