#include "update/program_version.h"

#include <charconv>
#include <cstring>

#include "platform/file_version.h"
#include "platform/pe_version_resource.h"
#include "platform/user_dirs.h"

namespace halvane::update {

namespace {

FileVersion FromWords(uint32_t most, uint32_t least) {
  return FileVersion{{static_cast<uint16_t>(most >> 16), static_cast<uint16_t>(most & 0xffff),
                      static_cast<uint16_t>(least >> 16), static_cast<uint16_t>(least & 0xffff)}};
}

}  // namespace

std::string FileVersion::Text() const {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
         std::to_string(parts[3]);
}

bool ParseVersion(std::string_view text, FileVersion* version) {
  FileVersion parsed;
  size_t index = 0;
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (;;) {
    if (index == parsed.parts.size()) return false;
    auto [next, error] = std::from_chars(at, end, parsed.parts[index]);
    if (error != std::errc()) return false;
    ++index;
    if (next == end) break;
    if (*next != '.') return false;
    at = next + 1;
  }
  *version = parsed;
  return true;
}

base::Status ImageVersion(std::string_view image, FileVersion* version) {
  platform::ReadAt read = [image](uint64_t offset, uint32_t size, char* out) {
    if (offset > image.size() || size > image.size() - offset) return false;
    std::memcpy(out, image.data() + offset, size);
    return true;
  };
  platform::ResourceLocation location;
  if (base::Status found = platform::FindVersionResource(read, &location); !found.ok()) return found;
  platform::FixedFileInfo info;
  if (!platform::ParseFixedFileInfo(std::string(image.substr(location.offset, location.size)), &info)) {
    return base::Status::Error(base::Code::kInvalidInput, "the version resource holds no file version");
  }
  *version = FromWords(info.file_version_ms, info.file_version_ls);
  return base::Status::Ok();
}

base::Status OwnVersion(const std::string& configured, FileVersion* version) {
  std::string program;
  if (base::Status located = platform::ExecutablePath(&program); !located.ok()) return located;
  std::string data;
  platform::FixedFileInfo info;
  uint32_t size = platform::FileVersionInfoSize(program);
  if (size > 0 && platform::ReadFileVersionInfo(program, size, &data).ok() &&
      platform::QueryRootBlock(data, &info)) {
    *version = FromWords(info.file_version_ms, info.file_version_ls);
    return base::Status::Ok();
  }
  if (!ParseVersion(configured, version)) {
    return base::Status::Error(base::Code::kInvalidInput,
                               "the program's version \"" + configured + "\" is unreadable");
  }
  return base::Status::Ok();
}

}  // namespace halvane::update
