#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>

namespace halvane::telephony {

// A network context run on one thread, as the App runs its own; the
// destructor stops and joins it. Declare it before what runs on it.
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

 private:
  boost::asio::io_context context_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{context_.get_executor()};
  std::thread thread_;
};

}  // namespace halvane::telephony
