#include "platform/file_version.h"

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/pe_version_resource.h"
#include "platform/win32_error.h"
#include "platform/win32_text.h"

namespace halvane::platform {

namespace {

// Whether the file holds its version resource in full: the system's call
// takes the size from the resource directory and would report a resource
// that a cut-short file no longer holds.
bool HoldsVersionResource(const std::string& path) {
  std::ifstream in(std::filesystem::path(Widen(path)), std::ios::binary);
  if (!in) return false;
  ReadAt read = [&in](uint64_t offset, uint32_t size, char* out) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(out, size);
    return static_cast<bool>(in);
  };
  ResourceLocation location;
  return FindVersionResource(read, &location).ok();
}

}  // namespace

uint32_t FileVersionInfoSize(const std::string& path) {
  if (!HoldsVersionResource(path)) return 0;
  DWORD ignored = 0;
  return GetFileVersionInfoSizeW(Widen(path).c_str(), &ignored);
}

base::Status ReadFileVersionInfo(const std::string& path, uint32_t size, std::string* data) {
  data->assign(size, '\0');
  if (!GetFileVersionInfoW(Widen(path).c_str(), 0, size, data->data())) {
    return Win32Error("cannot read the version resource of " + path, GetLastError());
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
