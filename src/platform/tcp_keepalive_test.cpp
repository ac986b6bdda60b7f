#include "platform/tcp_keepalive.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace halvane::platform {
namespace {

TEST(SetTcpKeepAlive, SetsProbeTimesOrFailsOnABadHandle) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io, boost::asio::ip::tcp::v4());
  const std::uintptr_t handle = socket.native_handle();
  ASSERT_TRUE(SetTcpKeepAlive(handle, {std::chrono::seconds(45), std::chrono::seconds(7), 3}).ok());
  bool on = false;
  std::optional<TcpKeepAlive> probes;
  ASSERT_TRUE(ReadTcpKeepAlive(handle, &on, &probes).ok());
  EXPECT_TRUE(on);
  // Where the system does not tell the times, the probes being on is what can be checked.
  if (probes.has_value()) {
    EXPECT_EQ(45, probes->idle.count());
    EXPECT_EQ(7, probes->interval.count());
    EXPECT_EQ(3, probes->count);
  }
  socket.close();

  base::Status closed = SetTcpKeepAlive(handle, TcpKeepAlive{});
  ASSERT_FALSE(closed.ok());
  // The reason is the system's text for a handle that is no socket any more
  // ("Bad file descriptor" on POSIX).
  base::Status read_closed = ReadTcpKeepAlive(handle, &on, &probes);
  ASSERT_FALSE(read_closed.ok());
  EXPECT_EQ(read_closed.text(), closed.text());
  EXPECT_EQ(0u, closed.text().find("tcp keep-alive: ")) << closed.text();
  EXPECT_GT(closed.text().size(), std::string("tcp keep-alive: ").size());
}

}  // namespace
}  // namespace halvane::platform
