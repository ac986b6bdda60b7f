#include "platform/process.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include "platform/command_line_quoting.h"
#include "platform/environment.h"
#include "platform/win32_error.h"
#include "platform/win32_owned_handle.h"
#include "platform/win32_text.h"

namespace halvane::platform {

namespace {

base::Status StartError(const std::string& program, DWORD error) {
  return base::Status::Error(base::Code::kIo, "cannot start " + program + ": " + Win32ErrorText(error));
}

// A bare name is looked up on PATH only, as POSIX does, ".exe" added when it
// has no extension; a name with a separator is taken as it is.
bool Locate(const std::string& program, std::wstring* path, DWORD* error) {
  *path = Widen(program);
  if (program.find_first_of("\\/:") != std::string::npos) return true;
  std::optional<std::string> search = GetEnv("PATH");
  if (!search || search->empty()) {
    *error = ERROR_FILE_NOT_FOUND;
    return false;
  }
  std::wstring wide_search = Widen(*search);
  std::wstring found(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = SearchPathW(wide_search.c_str(), path->c_str(), L".exe", static_cast<DWORD>(found.size()),
                          found.data(), nullptr);
    if (n == 0) {
      *error = GetLastError();
      return false;
    }
    if (n < found.size()) {
      found.resize(n);
      *path = found;
      return true;
    }
    found.resize(n);
  }
}

}  // namespace

base::Status RunProgram(const std::string& program, const std::vector<std::string>& args) {
  std::wstring application;
  DWORD error = 0;
  if (!Locate(program, &application, &error)) return StartError(program, error);
  std::wstring command_line = Widen(BuildCommandLine(program, args));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // No inherited handles: started programs outlive requests and must not hold
  // our sockets and files open.
  if (!CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    return StartError(program, GetLastError());
  }
  OwnedHandle process(started.hProcess);
  OwnedHandle thread(started.hThread);
  thread.Reset();

  DWORD exit_code = 0;
  if (WaitForSingleObject(process.Get(), INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.Get(), &exit_code)) {
    return base::Status::Error(base::Code::kIo, "wait for " + program + ": " + Win32ErrorText(GetLastError()));
  }
  if (exit_code == 0) return base::Status::Ok();
  return base::Status::Error(base::Code::kIo, "exit status " + std::to_string(exit_code));
}

base::Status OpenAddress(const std::string& address) {
  // Some handlers are reached through COM, which the calling thread must
  // have entered; a thread that had entered it already keeps its own model.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SetLastError(ERROR_SUCCESS);
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", Widen(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  DWORD error = GetLastError();
  if (SUCCEEDED(com)) CoUninitialize();
  // Above 32 is success; below, the value is an old error code, and the
  // thread's last error says more where it was set.
  if (result > 32) return base::Status::Ok();
  if (error == ERROR_SUCCESS) error = result == SE_ERR_NOASSOC ? ERROR_NO_ASSOCIATION : static_cast<DWORD>(result);
  return StartError(address, error);
}

}  // namespace halvane::platform
