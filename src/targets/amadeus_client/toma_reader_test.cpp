#include "targets/amadeus_client/toma_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "support/loopback_listener.h"
#include "support/test_services.h"
#include "websocket/test_channel.h"

namespace halvane::amadeus_client {
namespace {

using websocket::Page;
using websocket::TestChannel;

// The reader of the channel's hub, on the channel's network context.
TomaReader Reader(TestChannel& channel) {
  // The reader keeps references to what it is given, so `channel` must outlive it.
  return TomaReader(channel.Services().Services(), channel.Network(), channel.ServingHub());
}

// A bridge page that waits for "GET-TOMA" and then sends `answers`.
std::thread AnswerRequest(Page& page, std::vector<std::string> answers) {
  // `answers` is copied because the caller's argument is gone before the thread ends; `page` is a
  // reference and must live until the join.
  return std::thread([&page, answers] {
    for (;;) {
      std::vector<std::string> messages = page.Read();
      // An empty read ends the thread without an answer; GetToma then runs into its time-out.
      if (messages.empty()) return;
      if (std::find(messages.begin(), messages.end(), "GET-TOMA") != messages.end()) break;
    }
    for (const std::string& answer : answers) page.Send(answer);
  });
}

TEST(TomaReaderTest, ReturnsTheFirstAnswerRelayedAndEndsItsConnection) {
  TestChannel channel;
  support::LogCapture& log = channel.Services().Log();
  Page& bridge = channel.Connect();
  std::thread page = AnswerRequest(bridge, {"TOMA:line 1\nline 2\n", "TOMA:second"});
  EXPECT_EQ(Reader(channel).GetToma({"localhost", channel.Port(), channel.CaFile()}), "line 1 line 2");
  page.join();
  // The frame may also hold the request or the second answer: the hub batches what it relays.
  std::string logged;
  for (const std::string& line : log.Lines()) logged += line + "\n";
  EXPECT_NE(logged.find("[INFO] [GET-TOMA] received message: "), std::string::npos) << logged;
  EXPECT_NE(logged.find("TOMA:line 1 line 2"), std::string::npos) << logged;
  // Only the bridge page is left once the call has returned.
  EXPECT_TRUE(support::WaitUntil([&] { return channel.ServingHub().Registered() == 1; }));
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("[WARNING]"), std::string::npos) << line;
}

TEST(TomaReaderTest, FindsTheAnswerInAFrameOfJoinedMessages) {
  TestChannel channel;
  Page& bridge = channel.Connect();
  // A broadcast with a line feed arrives as one frame of two lines.
  std::thread page([&] {
    // GetToma broadcasts its request after opening its connection, so seeing "GET-TOMA" here means
    // that the reader can be reached by the broadcast below.
    std::vector<std::string> got;
    for (int i = 0; i < 5 && got != std::vector<std::string>{"GET-TOMA"}; ++i) got = bridge.Read();
    // The reader splits the frame at the line feed at index 7: "booking" has no prefix, and the
    // part starting at index 8 gives "joined".
    channel.ServingHub().Broadcast("booking\nTOMA:joined");
  });
  EXPECT_EQ(Reader(channel).GetToma({"localhost", channel.Port(), channel.CaFile()}), "joined");
  page.join();
}

TEST(TomaReaderTest, TimesOutWithoutAnAnswerInCapitals) {
  TestChannel channel;
  Page& bridge = channel.Connect();
  // The prefix test respects case and looks at the start of a part. The first text is in small
  // letters and the second has "TOMA:" at index 9, so neither counts and the call lasts the full
  // kTomaWait.
  std::thread page = AnswerRequest(bridge, {"toma:small letters", "GET-TOMA TOMA:not at the start"});
  EXPECT_EQ(Reader(channel).GetToma({"localhost", channel.Port(), channel.CaFile()}), "TIMEOUT");
  page.join();
}

TEST(TomaReaderTest, ConnectionThatCannotBeOpenedGivesEmptyText) {
  TestChannel channel;
  struct Case {
    const char* name;
    ChannelAddress address;
    const char* warning;
  };
  // The first address fails at the TCP connect. The second reaches the running channel but leaves
  // out its CA file, so the TLS handshake fails.
  const Case kCases[] = {
      {"nothing listens",
       {"localhost", support::LoopbackListener::ClosedPort(), channel.CaFile()},
       "[WARNING] [GET-TOMA] Connection refused "},
      {"certificate not trusted",
       {"localhost", channel.Port(), ""},
       "[WARNING] [GET-TOMA] certificate verify failed"},
  };
  support::LogCapture& log = channel.Services().Log();
  for (const Case& c : kCases) {
    // The log is shared by both cases, so each looks at the single line it has added.
    const size_t before = log.Lines().size();
    EXPECT_EQ(Reader(channel).GetToma(c.address), "") << c.name;
    ASSERT_EQ(log.Lines().size(), before + 1) << c.name;
    // Compared as a prefix, since more detail may follow the certificate message.
    EXPECT_EQ(log.Lines()[before].rfind(c.warning, 0), 0u) << log.Lines()[before];
  }
}

}  // namespace
}  // namespace halvane::amadeus_client
