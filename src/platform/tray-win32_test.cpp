#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "platform/win32_tray_window.h"

namespace halvane::platform {
namespace {

// Stands in for the shell: records what the tray asks of it.
class FakeShell {
 public:
  explicit FakeShell(bool accept = true) : accept_(accept) {}

  WindowTray::Notify Notify() {
    return [this](DWORD message, NOTIFYICONDATAW* data) {
      base::MutexLock lock(&mutex_);
      calls_.push_back({message, *data});
      return accept_;
    };
  }

  std::vector<std::pair<DWORD, NOTIFYICONDATAW>> Calls() {
    base::MutexLock lock(&mutex_);
    return calls_;
  }

 private:
  base::Mutex mutex_;
  bool accept_;
  std::vector<std::pair<DWORD, NOTIFYICONDATAW>> calls_ GUARDED_BY(mutex_);
};

// Counts calls from any thread and remembers the threads they came from.
class Calls {
 public:
  std::function<void()> Callback() {
    return [this] {
      base::MutexLock lock(&mutex_);
      threads_.push_back(std::this_thread::get_id());
      changed_.SignalAll();
    };
  }
  bool WaitFor(size_t count) {
    base::MutexLock lock(&mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (threads_.size() < count) {
      if (!changed_.WaitUntil(&mutex_, deadline)) return threads_.size() >= count;
    }
    return true;
  }
  std::vector<std::thread::id> Threads() {
    base::MutexLock lock(&mutex_);
    return threads_;
  }

 private:
  base::Mutex mutex_;
  base::CondVar changed_;
  std::vector<std::thread::id> threads_ GUARDED_BY(mutex_);
};

// A 16 x 16 icon with 32 bits per pixel, all one colour.
std::vector<uint8_t> SmallIcon() {
  constexpr uint32_t kImage = 40 + 16 * 16 * 4 + 16 * 4;
  std::vector<uint8_t> ico;
  auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) ico.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  put(0, 2), put(1, 2), put(1, 2);                            // directory: one icon
  put(16, 1), put(16, 1), put(0, 2), put(1, 2), put(32, 2);   // its entry
  put(kImage, 4), put(22, 4);                                 // size, offset
  put(40, 4), put(16, 4), put(32, 4), put(1, 2), put(32, 2);  // bitmap header, height doubled
  put(0, 4), put(16 * 16 * 4, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
  for (int i = 0; i < 16 * 16; ++i) put(0xff2060c0, 4);  // pixels
  for (int i = 0; i < 16; ++i) put(0, 4);                // mask
  return ico;
}

// Runs the tray on this thread and `steps` beside it, then quits.
void RunTray(WindowTray& tray, const std::function<void()>& steps) {
  tray.Run([&] {
    steps();
    tray.Quit();
  });
}

TEST(WindowTrayTest, MenuCommandRunsAnEnabledEntryOffTheWindowThread) {
  FakeShell shell;
  Calls version, close;
  {
    WindowTray tray(shell.Notify());
    RunTray(tray, [&] {
      int version_item = tray.AddMenuItem("Version 1.26", "Version 1.26", version.Callback());
      tray.DisableMenuItem(version_item);
      int close_item = tray.AddMenuItem(
          "Anwendung schlie\xC3\x9F"
          "en",
          "", close.Callback());
      for (int item : {version_item, close_item, close_item + 1}) {
        SendMessageW(tray.window(), WM_COMMAND, MAKEWPARAM(item, 0), 0);
      }
      EXPECT_TRUE(close.WaitFor(1));
    });
  }  // joins every thread the tray started
  EXPECT_TRUE(version.Threads().empty());
  ASSERT_EQ(1u, close.Threads().size());
  EXPECT_NE(std::this_thread::get_id(), close.Threads()[0]);
}

TEST(WindowTrayTest, IconFollowsTheShellUntilQuit) {
  FakeShell shell;
  WindowTray tray(shell.Notify());
  UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  RunTray(tray, [&] {
    tray.SetIcon(SmallIcon());
    tray.SetTooltip("Brelvik Halvane");
    // A restarted shell knows no icon: the tray adds it again as it was.
    SendMessageW(tray.window(), taskbar_created, 0, 0);
    EXPECT_TRUE(tray.IconShown());
  });
  EXPECT_FALSE(tray.IconShown());
  auto calls = shell.Calls();
  std::vector<DWORD> messages;
  for (const auto& call : calls) messages.push_back(call.first);
  EXPECT_EQ((std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_MODIFY, NIM_ADD, NIM_DELETE}), messages);
  ASSERT_EQ(5u, calls.size());
  const NOTIFYICONDATAW& again = calls[3].second;
  EXPECT_EQ(calls[1].second.hIcon, again.hIcon);
  EXPECT_NE(calls[0].second.hIcon, again.hIcon);  // ours, not the system's stand-in
  EXPECT_EQ(std::wstring(L"Brelvik Halvane"), again.szTip);
  EXPECT_EQ(tray.window(), again.hWnd);
}

TEST(WindowTrayTest, SystemCloseRequestsReachTheHandlerOnce) {
  const struct {
    const char* name;
    bool shell_accepts;
    bool handler_first;  // else the request waits for the handler
    std::vector<std::pair<UINT, WPARAM>> messages;
  } kCases[] = {
      {"close", true, true, {{WM_CLOSE, 0}}},
      {"end of session", true, true, {{WM_QUERYENDSESSION, 0}, {WM_ENDSESSION, TRUE}, {WM_CLOSE, 0}}},
      {"no shell", false, true, {{WM_CLOSE, 0}, {WM_CLOSE, 0}}},
      {"before the handler", true, false, {{WM_CLOSE, 0}, {WM_ENDSESSION, TRUE}}},
      {"session end cancelled", true, true, {{WM_ENDSESSION, FALSE}}},
  };
  for (const auto& c : kCases) {
    FakeShell shell(c.shell_accepts);
    Calls closes;
    bool cancelled = c.messages.front() == std::pair<UINT, WPARAM>{WM_ENDSESSION, FALSE};
    {
      WindowTray tray(shell.Notify());
      RunTray(tray, [&] {
        if (c.handler_first) tray.OnCloseRequest(closes.Callback());
        for (const auto& [message, wparam] : c.messages) SendMessageW(tray.window(), message, wparam, 0);
        if (!c.handler_first) tray.OnCloseRequest(closes.Callback());
        if (!cancelled) EXPECT_TRUE(closes.WaitFor(1)) << c.name;
      });
    }
    EXPECT_EQ(cancelled ? 0u : 1u, closes.Threads().size()) << c.name;
  }
}

TEST(WindowTrayTest, HeadlessTrayEndsOnQuit) {
  // No icon at all: a window that only takes messages, as in a session without desktop.
  auto tray = MakeHeadlessTray();
  auto* window_tray = dynamic_cast<WindowTray*>(tray.get());
  ASSERT_NE(nullptr, window_tray);
  Calls ready;
  tray->Run([&] {
    ready.Callback()();
    tray->SetIcon(SmallIcon());
    EXPECT_FALSE(window_tray->IconShown());
    tray->Quit();
  });
  EXPECT_TRUE(ready.WaitFor(1));
}

// Needs a desktop with a notification area (xvfb-run under Wine).
TEST(WindowTrayDesktopTest, ShowsTheIconThroughTheShell) {
  auto tray = MakeTray();
  auto* window_tray = dynamic_cast<WindowTray*>(tray.get());
  ASSERT_NE(nullptr, window_tray);
  tray->Run([&] {
    EXPECT_TRUE(window_tray->IconShown());
    tray->SetIcon(SmallIcon());
    tray->SetTooltip("Brelvik Halvane");
    EXPECT_TRUE(window_tray->IconShown());
    tray->Quit();
  });
  EXPECT_FALSE(window_tray->IconShown());
}

}  // namespace
}  // namespace halvane::platform
