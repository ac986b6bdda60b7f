#include <windows.h>

#include <shellapi.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/ico_image.h"
#include "platform/tray.h"
#include "platform/win32_text.h"
#include "platform/win32_tray_window.h"

namespace halvane::platform {

namespace {

constexpr UINT kIconMessage = WM_APP + 1;  // the shell's news about a click on the icon
constexpr UINT kQuitMessage = WM_APP + 2;
constexpr UINT kIconId = 1;
constexpr size_t kTipLength = sizeof(NOTIFYICONDATAW::szTip) / sizeof(wchar_t) - 1;

// Per process: a console control event finds this process's tray by its class.
std::wstring ClassName() { return L"halvane-tray-" + std::to_wstring(GetCurrentProcessId()); }

HWND FindTrayWindow() {
  std::wstring name = ClassName();
  if (HWND window = FindWindowW(name.c_str(), nullptr)) return window;
  return FindWindowExW(HWND_MESSAGE, nullptr, name.c_str(), nullptr);
}

// Runs on a thread the system starts for the event; the window's thread does
// the rest, as for any other close request.
BOOL WINAPI OnConsoleControl(DWORD type) {
  HWND window = FindTrayWindow();
  if (window == nullptr) return FALSE;
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process as soon as this returns: leave that to the
    // close entry, which ends it with exit code 0.
    Sleep(INFINITE);
  }
  return TRUE;
}

// "&" marks a mnemonic in a menu; a title shows it as written.
std::wstring MenuText(const std::string& title) {
  std::wstring text;
  for (wchar_t c : Widen(title)) {
    if (c == L'&') text += L'&';
    text += c;
  }
  return text;
}

HWND CreateTrayWindow(bool top_level, WindowTray* tray, WNDPROC proc) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  std::wstring name = ClassName();
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = name.c_str();
  RegisterClassExW(&window_class);  // an earlier tray of this process may have registered it
  if (top_level) {
    // Never shown: it exists to receive the shell's messages.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, name.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  instance, tray);
    if (window) return window;
  }
  return CreateWindowExW(0, name.c_str(), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, tray);
}

}  // namespace

WindowTray::WindowTray(Notify notify) : notify_(std::move(notify)), thread_(GetCurrentThreadId()) {
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  window_ = CreateTrayWindow(static_cast<bool>(notify_), this, &WindowTray::WindowProc);
  window_alive_ = window_ != nullptr;
  SetConsoleCtrlHandler(&OnConsoleControl, TRUE);
}

WindowTray::~WindowTray() {
  SetConsoleCtrlHandler(&OnConsoleControl, FALSE);
  RemoveIcon();
  if (window_alive_) DestroyWindow(window_);
  std::vector<std::thread> threads;
  {
    base::MutexLock lock(&mutex_);
    threads.swap(threads_);
  }
  for (std::thread& thread : threads) thread.join();
  if (icon_) DestroyIcon(icon_);
}

void WindowTray::Run(std::function<void()> on_ready) {
  AddIcon();
  Spawn(std::move(on_ready));
  running_ = true;
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  running_ = false;
}

void WindowTray::SetIcon(const std::vector<uint8_t>& ico) {
  int width = GetSystemMetrics(SM_CXSMICON);
  int height = GetSystemMetrics(SM_CYSMICON);
  std::optional<IcoImage> image = ChooseIcoImage(ico, width);
  if (!image) return;
  // The system only reads the bytes; its signature predates const.
  HICON icon =
      CreateIconFromResourceEx(const_cast<BYTE*>(ico.data() + image->offset), static_cast<DWORD>(image->size),
                               TRUE, 0x00030000, width, height, LR_DEFAULTCOLOR);
  if (icon == nullptr) return;
  HICON old;
  {
    base::MutexLock lock(&mutex_);
    old = std::exchange(icon_, icon);
    UpdateIcon();
  }
  if (old) DestroyIcon(old);
}

void WindowTray::SetTooltip(const std::string& text) {
  base::MutexLock lock(&mutex_);
  tooltip_ = Widen(text).substr(0, kTipLength);
  UpdateIcon();
}

int WindowTray::AddMenuItem(const std::string& title, const std::string&, std::function<void()> on_click) {
  // A popup menu of the notification area shows no tooltips.
  base::MutexLock lock(&mutex_);
  int id = ++last_item_;
  items_[id] = Item{MenuText(title), std::move(on_click)};
  return id;
}

void WindowTray::DisableMenuItem(int item) {
  base::MutexLock lock(&mutex_);
  if (auto it = items_.find(item); it != items_.end()) it->second.enabled = false;
}

void WindowTray::OnCloseRequest(std::function<void()> on_close) { close_.SetHandler(std::move(on_close)); }

void WindowTray::Quit() {
  // Now, not on the window's thread: the close entry ends the process right after.
  {
    base::MutexLock lock(&mutex_);
    quitting_ = true;
  }
  RemoveIcon();
  if (window_) {
    PostMessageW(window_, kQuitMessage, 0, 0);
  } else {
    PostThreadMessageW(thread_, WM_QUIT, 0, 0);
  }
}

bool WindowTray::IconShown() {
  base::MutexLock lock(&mutex_);
  return shown_;
}

LRESULT CALLBACK WindowTray::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* tray = reinterpret_cast<WindowTray*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (tray == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) tray->window_alive_ = false;
  return tray->Handle(window, message, wparam, lparam);
}

LRESULT WindowTray::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kIconMessage:
      if (lparam == WM_RBUTTONUP || lparam == WM_CONTEXTMENU) ShowMenu();
      return 0;
    case WM_COMMAND:
      if (HIWORD(wparam) == 0) OnCommand(LOWORD(wparam));
      return 0;
    case WM_QUERYENDSESSION:
      OnClose();
      return TRUE;
    case WM_ENDSESSION:
      if (wparam) OnClose();
      return 0;
    case WM_CLOSE:
      OnClose();
      return 0;
    case kQuitMessage:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // Only a running loop ends; a later loop of this thread must not meet a stale quit.
      if (running_) PostQuitMessage(0);
      return 0;
  }
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    // The shell started again without our icon.
    AddIcon();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void WindowTray::ShowMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  {
    base::MutexLock lock(&mutex_);
    for (const auto& [id, item] : items_) {
      AppendMenuW(menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), static_cast<UINT_PTR>(id),
                  item.title.c_str());
    }
  }
  // Without the foreground the menu would not close on a click elsewhere.
  SetForegroundWindow(window_);
  POINT at{};
  GetCursorPos(&at);
  TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, at.x, at.y, 0, window_, nullptr);
  PostMessageW(window_, WM_NULL, 0, 0);
  DestroyMenu(menu);
}

void WindowTray::OnCommand(int item) {
  std::function<void()> click;
  {
    base::MutexLock lock(&mutex_);
    auto it = items_.find(item);
    if (it == items_.end() || !it->second.enabled) return;
    click = it->second.on_click;
  }
  if (click) Spawn(std::move(click));
}

void WindowTray::OnClose() {
  {
    // The end of a session asks twice, and the console may ask again.
    base::MutexLock lock(&mutex_);
    if (std::exchange(close_requested_, true)) return;
  }
  // A close request before the menu exists is kept until it does.
  if (std::function<void()> on_close = close_.Take()) Spawn(std::move(on_close));
}

NOTIFYICONDATAW WindowTray::IconData() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kIconMessage;
  // The system's own icon until ours is set.
  data.hIcon = icon_ ? icon_ : LoadIconW(nullptr, IDI_APPLICATION);
  tooltip_.copy(data.szTip, kTipLength);
  return data;
}

void WindowTray::AddIcon() {
  base::MutexLock lock(&mutex_);
  if (!notify_ || window_ == nullptr || quitting_) return;
  NOTIFYICONDATAW data = IconData();
  // Without a shell (a session without desktop) the program runs on without icon.
  shown_ = notify_(NIM_ADD, &data) || notify_(NIM_MODIFY, &data);
}

void WindowTray::UpdateIcon() {
  if (!shown_ || quitting_) return;
  NOTIFYICONDATAW data = IconData();
  notify_(NIM_MODIFY, &data);
}

void WindowTray::RemoveIcon() {
  base::MutexLock lock(&mutex_);
  if (!shown_) return;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kIconId;
  notify_(NIM_DELETE, &data);
  shown_ = false;
}

void WindowTray::Spawn(std::function<void()> work) {
  base::MutexLock lock(&mutex_);
  threads_.emplace_back(std::move(work));
}

std::unique_ptr<Tray> MakeTray() {
  return std::make_unique<WindowTray>(
      [](DWORD message, NOTIFYICONDATAW* data) { return Shell_NotifyIconW(message, data) != FALSE; });
}

std::unique_ptr<Tray> MakeHeadlessTray() { return std::make_unique<WindowTray>(nullptr); }

void ExitProcess(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  std::_Exit(code);  // not reached: the call ends this thread with the others
}

// Windows raises no signal for a write to a closed socket or pipe: the write
// fails with an error already.
void IgnoreBrokenPipes() {}

}  // namespace halvane::platform
