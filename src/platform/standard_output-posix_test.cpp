/*
 * Drives StandardOutput over a fresh pipe for each test, with nobody reading until Drain empties
 * it.
 */
#include "platform/standard_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace halvane::platform {
namespace {

class StandardOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(0, ::pipe(ends_)); }
  void TearDown() override {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  std::string Drain() {
    std::string got;
    // The write end is still open, so a blocking read of the emptied pipe would wait forever;
    // non-blocking, it fails and ends the loop.
    int flags = ::fcntl(ends_[0], F_GETFL);
    ::fcntl(ends_[0], F_SETFL, flags | O_NONBLOCK);
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(ends_[0], buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    return got;
  }
  int ends_[2];
};

TEST_F(StandardOutputTest, FullPipeDropsTheTextInsteadOfBlocking) {
  StandardOutput out(ends_[1]);
  // Nobody reads: far more than a pipe holds must still return at once.
  std::string line(1000, 'x');
  for (int i = 0; i < 1000; ++i) out.Write(line);
  std::string got = Drain();
  EXPECT_GT(got.size(), 0u);
  // Of the 1,000,000 bytes offered, a pipe of 65,536 bytes keeps only the first part.
  EXPECT_LT(got.size(), 1000u * 1000u);

  out.Write("after\n");
  // Exact equality also shows that dropped text is not delivered later.
  EXPECT_EQ("after\n", Drain()) << "once the reader has caught up, lines arrive again";
}

TEST_F(StandardOutputTest, InheritedDescriptorStaysBlocking) {
  StandardOutput out(ends_[1]);
  out.Write("x");
  EXPECT_EQ(0, ::fcntl(ends_[1], F_GETFL) & O_NONBLOCK) << "other holders of the pipe are not affected";
}

}  // namespace
}  // namespace halvane::platform
