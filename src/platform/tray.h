#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace halvane::platform {

// The notification-area icon with its menu.
class Tray {
 public:
  virtual ~Tray() = default;

  // Runs the message loop on the calling thread until Quit. Calls `on_ready`
  // once, from a task of its own, after the tray exists.
  virtual void Run(std::function<void()> on_ready) = 0;
  virtual void SetIcon(const std::vector<uint8_t>& ico) = 0;
  virtual void SetTooltip(const std::string& text) = 0;
  // Adds an entry at the end of the menu; `on_click` runs on each click.
  // Returns the entry's handle.
  virtual int AddMenuItem(const std::string& title, const std::string& tooltip,
                          std::function<void()> on_click) = 0;
  virtual void DisableMenuItem(int item) = 0;
  // What the system asks when it wants the program closed (a signal, the end
  // of the session); the same as the close entry.
  virtual void OnCloseRequest(std::function<void()> on_close) = 0;
  // Removes the icon and makes Run return.
  virtual void Quit() = 0;
};

// A desktop tray when a graphical session exists and the desktop tray module
// beside the executable loads, otherwise the headless tray.
std::unique_ptr<Tray> MakeTray();

// No icon; SIGINT and SIGTERM act as the close request.
std::unique_ptr<Tray> MakeHeadlessTray();

// Ends the process at once with this exit code, without running destructors.
[[noreturn]] void ExitProcess(int code);

// Lets writes to closed sockets and pipes fail with an error instead of ending the process.
void IgnoreBrokenPipes();

}  // namespace halvane::platform
