#include "platform/service.h"

#include <shlobj.h>
#include <windows.h>

#include "platform/file_io.h"
#include "platform/win32_error.h"
#include "platform/win32_owned_handle.h"
#include "platform/win32_text.h"

namespace halvane::platform {

namespace {

class EventStop : public ServiceStop {
 public:
  explicit EventStop(HANDLE event) : event_(event) {}
  bool WaitFor(std::chrono::milliseconds timeout) override {
    return WaitForSingleObject(event_, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0;
  }

 private:
  HANDLE event_;
};

struct ServiceRun {
  std::wstring name;
  const std::function<void(ServiceStop&)>* body = nullptr;
  OwnedHandle stop_event;
  SERVICE_STATUS_HANDLE handle = nullptr;
};

// The service manager calls ServiceMain, and the console its handler,
// without a context of ours: the one run of this process is found here.
ServiceRun* current_run = nullptr;

void Report(const ServiceRun& run, DWORD state) {
  SERVICE_STATUS status{};
  status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  status.dwWaitHint = state == SERVICE_STOP_PENDING ? 30000 : 0;
  SetServiceStatus(run.handle, &status);
}

DWORD WINAPI Control(DWORD control, DWORD /*type*/, void* /*data*/, void* context) {
  auto* run = static_cast<ServiceRun*>(context);
  switch (control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
      Report(*run, SERVICE_STOP_PENDING);
      SetEvent(run->stop_event.Get());
      return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
      return NO_ERROR;
    default:
      return ERROR_CALL_NOT_IMPLEMENTED;
  }
}

void WINAPI ServiceMain(DWORD /*argc*/, LPWSTR* /*argv*/) {
  ServiceRun& run = *current_run;
  run.handle = RegisterServiceCtrlHandlerExW(run.name.c_str(), Control, &run);
  if (run.handle == nullptr) return;
  Report(run, SERVICE_RUNNING);
  EventStop stop(run.stop_event.Get());
  (*run.body)(stop);
  Report(run, SERVICE_STOPPED);
}

BOOL WINAPI ConsoleStop(DWORD /*event*/) {
  SetEvent(current_run->stop_event.Get());
  return TRUE;
}

}  // namespace

base::Status RunService(const std::string& name, const std::function<void(ServiceStop&)>& body) {
  ServiceRun run;
  run.name = Widen(name);
  run.body = &body;
  run.stop_event = OwnedHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!run.stop_event.Valid()) return Win32Error("create stop event", GetLastError());
  current_run = &run;
  SERVICE_TABLE_ENTRYW table[] = {{run.name.data(), ServiceMain}, {nullptr, nullptr}};
  if (StartServiceCtrlDispatcherW(table)) return base::Status::Ok();
  DWORD error = GetLastError();
  if (error != ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) return Win32Error("start service " + name, error);
  SetConsoleCtrlHandler(ConsoleStop, TRUE);
  EventStop stop(run.stop_event.Get());
  body(stop);
  SetConsoleCtrlHandler(ConsoleStop, FALSE);
  return base::Status::Ok();
}

base::Status MachineDataDir(std::string* dir) {
  PWSTR path = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path);
  if (FAILED(result)) {
    CoTaskMemFree(path);
    return Win32Error("find the ProgramData folder", static_cast<DWORD>(result));
  }
  *dir = Narrow(path) + "\\halvane";
  CoTaskMemFree(path);
  return CreateDirectories(*dir);
}

}  // namespace halvane::platform
