#include "app/network_loop.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

namespace halvane::app {
namespace {

using std::chrono::microseconds;

// Work that comes after the thread went to sleep still runs, and the loop
// ends as run() does: when stopped, and when the work is gone.
TEST(NetworkLoopTest, RunsWhatComesAfterASleepAndEndsLikeRun) {
  boost::asio::io_context io;
  auto work = boost::asio::make_work_guard(io);
  std::thread thread([&io] { RunNetwork(io, microseconds(50)); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::promise<void> ran;
  boost::asio::post(io, [&ran] { ran.set_value(); });
  EXPECT_EQ(std::future_status::ready, ran.get_future().wait_for(std::chrono::seconds(10)));
  io.stop();
  thread.join();

  work.reset();
  io.restart();
  int handlers = 0;
  for (int i = 0; i < 3; ++i) boost::asio::post(io, [&handlers] { ++handlers; });
  RunNetwork(io, microseconds(50));
  EXPECT_EQ(3, handlers);
}

}  // namespace
}  // namespace halvane::app
