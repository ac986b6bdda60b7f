#include "platform/tcp_keepalive.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvane::platform {
namespace {

int Option(int fd, int level, int name) {
  int value = -1;
  socklen_t size = sizeof value;
  EXPECT_EQ(0, ::getsockopt(fd, level, name, &value, &size));
  return value;
}

TEST(SetTcpKeepAlive, SetsProbeTimesOrFailsOnABadHandle) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SetTcpKeepAlive(fd, {std::chrono::seconds(45), std::chrono::seconds(7), 3}).ok());
  EXPECT_NE(0, Option(fd, SOL_SOCKET, SO_KEEPALIVE));
  EXPECT_EQ(45, Option(fd, IPPROTO_TCP, TCP_KEEPIDLE));
  EXPECT_EQ(7, Option(fd, IPPROTO_TCP, TCP_KEEPINTVL));
  EXPECT_EQ(3, Option(fd, IPPROTO_TCP, TCP_KEEPCNT));
  ::close(fd);

  base::Status closed = SetTcpKeepAlive(fd, TcpKeepAlive{});
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ("tcp keep-alive: Bad file descriptor", closed.text());
}

}  // namespace
}  // namespace halvane::platform
