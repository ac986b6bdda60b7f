#pragma once

// Windows only: the tray's window, which owns the notification-area icon and
// receives the system's close requests.

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "platform/close_request.h"
#include "platform/tray.h"

namespace halvane::platform {

class WindowTray : public Tray {
 public:
  // Shell_NotifyIconW in the program; true when the shell took the call.
  using Notify = std::function<bool(DWORD message, NOTIFYICONDATAW* data)>;

  // With `notify`, a hidden top-level window (the shell announces a restarted
  // taskbar only to those) that shows the icon while Run runs; without it, a
  // message-only window and no icon. Console control events (Ctrl+C, Ctrl+Break,
  // closing the console) are close requests either way. The window belongs to
  // the calling thread, which must be the one that calls Run.
  explicit WindowTray(Notify notify);
  ~WindowTray() override;
  WindowTray(const WindowTray&) = delete;
  WindowTray& operator=(const WindowTray&) = delete;

  void Run(std::function<void()> on_ready) override;
  void SetIcon(const std::vector<uint8_t>& ico) override;
  void SetTooltip(const std::string& text) override;
  int AddMenuItem(const std::string& title, const std::string& tooltip, std::function<void()> on_click) override;
  void DisableMenuItem(int item) override;
  void OnCloseRequest(std::function<void()> on_close) override;
  void Quit() override;

  HWND window() const { return window_; }
  // Whether the shell shows the icon now.
  bool IconShown();

 private:
  struct Item {
    std::wstring title;
    std::function<void()> on_click;
    bool enabled = true;
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void ShowMenu();
  void OnCommand(int item);
  void OnClose();
  void AddIcon();
  void UpdateIcon() REQUIRES(mutex_);
  void RemoveIcon();
  NOTIFYICONDATAW IconData() REQUIRES(mutex_);
  // Runs `work` on a thread of the tray's own, so the message loop never
  // waits for a handler; the destructor joins it.
  void Spawn(std::function<void()> work);

  Notify notify_;
  DWORD thread_;               // the window's thread
  HWND window_ = nullptr;      // null when no window could be made
  bool window_alive_ = false;  // the window's thread only
  bool running_ = false;       // the window's thread only: Run's loop runs
  UINT taskbar_created_ = 0;
  CloseRequest close_;

  base::Mutex mutex_;
  std::map<int, Item> items_ GUARDED_BY(mutex_);
  int last_item_ GUARDED_BY(mutex_) = 0;
  HICON icon_ GUARDED_BY(mutex_) = nullptr;
  std::wstring tooltip_ GUARDED_BY(mutex_);
  bool shown_ GUARDED_BY(mutex_) = false;
  bool quitting_ GUARDED_BY(mutex_) = false;  // no icon comes back after Quit
  bool close_requested_ GUARDED_BY(mutex_) = false;
  std::vector<std::thread> threads_ GUARDED_BY(mutex_);
};

}  // namespace halvane::platform
