#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>

#include "base/blocking_pool.h"

namespace halvane::telephony {

// A network context run on one thread, and a blocking pool, as the App runs
// its own; the destructor stops and joins both. Declare it before what runs
// on it.
class TestNetwork {
 public:
  TestNetwork() : thread_([this] { context_.run(); }) {}
  ~TestNetwork() {
    work_.reset();
    context_.stop();
    thread_.join();
  }
  TestNetwork(const TestNetwork&) = delete;
  TestNetwork& operator=(const TestNetwork&) = delete;

  boost::asio::io_context& Context() { return context_; }
  base::BlockingPool& Pool() { return pool_; }

 private:
  base::BlockingPool pool_;
  boost::asio::io_context context_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{context_.get_executor()};
  std::thread thread_;
};

}  // namespace halvane::telephony
