#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "base/blocking_pool.h"

namespace halvane::support {

// A pool's thread starter that starts real threads for the first `working`
// tasks, then fails as a system out of threads does; `started`, when given,
// counts the threads it started.
inline base::ThreadStarter StartsOnly(int working, std::atomic<int>* started = nullptr) {
  auto count = std::make_shared<std::atomic<int>>(0);
  return [working, count, started](std::function<void()> task) {
    if (*count >= working)
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    ++*count;
    if (started != nullptr) ++*started;
    return std::thread(std::move(task));
  };
}

}  // namespace halvane::support
