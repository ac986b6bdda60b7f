#include "platform/registry.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "platform/win32_error.h"
#include "platform/win32_text.h"

namespace halvane::platform {

namespace {

class OwnedKey {
 public:
  ~OwnedKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// Registry data need not end in a NUL, and may hold more than one.
std::wstring TextOf(const std::vector<BYTE>& data, DWORD size) {
  std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), size / sizeof(wchar_t));
  if (size_t end = text.find(L'\0'); end != std::wstring::npos) text.resize(end);
  return text;
}

}  // namespace

base::Status ReadMachineTexts(const std::string& key, std::map<std::string, std::string>* values) {
  values->clear();
  OwnedKey opened;
  std::wstring path = Widen(key);
  LSTATUS result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, opened.Out());
  if (result == ERROR_FILE_NOT_FOUND) return base::Status::Ok();
  if (result != ERROR_SUCCESS) return Win32Error("cannot open HKLM\\" + key, static_cast<DWORD>(result));

  DWORD count = 0;
  DWORD longest_name = 0;
  DWORD largest_data = 0;
  result = RegQueryInfoKeyW(opened.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                            &longest_name, &largest_data, nullptr, nullptr);
  if (result != ERROR_SUCCESS) return Win32Error("cannot read HKLM\\" + key, static_cast<DWORD>(result));

  std::wstring name(longest_name + 1, L'\0');
  std::vector<BYTE> data(largest_data + sizeof(wchar_t));
  for (DWORD i = 0; i < count; ++i) {
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD data_size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    result = RegEnumValueW(opened.Get(), i, name.data(), &name_size, nullptr, &type, data.data(), &data_size);
    // A value that changed under us is read at the next start.
    if (result != ERROR_SUCCESS) continue;
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    std::wstring lower(name.data(), name_size);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    (*values)[Narrow(lower)] = Narrow(TextOf(data, data_size));
  }
  return base::Status::Ok();
}

}  // namespace halvane::platform
