#include "platform/file_version.h"

#include <windows.h>

#include <cstdint>

#include "platform/win32_error.h"
#include "platform/win32_text.h"

namespace halvane::platform {

uint32_t FileVersionInfoSize(const std::string& path) {
  DWORD ignored = 0;
  return GetFileVersionInfoSizeW(Widen(path).c_str(), &ignored);
}

base::Status ReadFileVersionInfo(const std::string& path, uint32_t size, std::string* data) {
  data->assign(size, '\0');
  if (!GetFileVersionInfoW(Widen(path).c_str(), 0, size, data->data())) {
    return Win32IoError("cannot read the version resource of " + path, GetLastError());
  }
  return base::Status::Ok();
}

bool QueryRootBlock(const std::string& data, FixedFileInfo* info) {
  // VerQueryValueW trusts the block's own length: a block cut short must not
  // send it past the end.
  if (data.size() < 6) return false;
  size_t declared = static_cast<uint8_t>(data[0]) | static_cast<size_t>(static_cast<uint8_t>(data[1])) << 8;
  if (declared < 6 || declared > data.size()) return false;
  // A copy: the call may write into the block, which is the caller's.
  std::string block = data;
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD) {
    return false;
  }
  info->file_version_ms = fixed->dwFileVersionMS;
  info->file_version_ls = fixed->dwFileVersionLS;
  info->product_version_ms = fixed->dwProductVersionMS;
  info->product_version_ls = fixed->dwProductVersionLS;
  return true;
}

}  // namespace halvane::platform
