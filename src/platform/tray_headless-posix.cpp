#include <signal.h>

#include <unistd.h>
#include <cstdlib>
#include <thread>

#include "base/mutex.h"
#include "platform/close_request.h"
#include "platform/tray.h"

namespace halvane::platform {

namespace {

// Waits for SIGINT or SIGTERM on the loop's thread (sigwait), so no handler
// runs in signal context.
class HeadlessTray : public Tray {
 public:
  HeadlessTray() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    // Blocked before any task starts, so every thread inherits the mask.
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
  }

  ~HeadlessTray() override {
    if (ready_.joinable()) ready_.join();
  }

  void Run(std::function<void()> on_ready) override {
    ready_ = std::thread(std::move(on_ready));
    for (;;) {
      int received = 0;
      sigwait(&signals_, &received);
      {
        base::MutexLock lock(&mutex_);
        if (quit_) return;
      }
      // A close request before the menu exists is kept until it does.
      std::function<void()> on_close = close_.Take();
      if (!on_close) continue;
      on_close();
      base::MutexLock lock(&mutex_);
      if (quit_) return;
    }
  }

  void SetIcon(const std::vector<uint8_t>&) override {}
  void SetTooltip(const std::string&) override {}
  int AddMenuItem(const std::string&, const std::string&, std::function<void()>) override {
    base::MutexLock lock(&mutex_);
    return ++items_;
  }
  void DisableMenuItem(int) override {}

  void OnCloseRequest(std::function<void()> on_close) override { close_.SetHandler(std::move(on_close)); }

  void Quit() override {
    base::MutexLock lock(&mutex_);
    quit_ = true;
    kill(getpid(), SIGTERM);
  }

 private:
  sigset_t signals_;
  base::Mutex mutex_;
  CloseRequest close_;
  bool quit_ GUARDED_BY(mutex_) = false;
  int items_ GUARDED_BY(mutex_) = 0;
  std::thread ready_;  // runs on_ready; joined by the destructor
};

}  // namespace

std::unique_ptr<Tray> MakeHeadlessTray() { return std::make_unique<HeadlessTray>(); }

void ExitProcess(int code) { std::_Exit(code); }

void IgnoreBrokenPipes() { signal(SIGPIPE, SIG_IGN); }

}  // namespace halvane::platform
