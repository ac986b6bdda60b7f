#pragma once

#include <functional>
#include <utility>

#include "base/mutex.h"

namespace halvane::platform {

// A close request of a tray, which may arrive before the program handles it:
// it is then kept until a handler is set. Safe from any thread.
class CloseRequest {
 public:
  // Sets the handler; a request that waits is handed to it at once.
  void SetHandler(std::function<void()> on_close) {
    bool pending;
    {
      base::MutexLock lock(&mutex_);
      handler_ = on_close;
      pending = std::exchange(pending_, false);
    }
    if (pending && on_close) on_close();
  }

  // The handler for a request arriving now; empty, and the request kept, while none is set.
  std::function<void()> Take() {
    base::MutexLock lock(&mutex_);
    if (!handler_) pending_ = true;
    return handler_;
  }

 private:
  base::Mutex mutex_;
  std::function<void()> handler_ GUARDED_BY(mutex_);
  bool pending_ GUARDED_BY(mutex_) = false;
};

}  // namespace halvane::platform
