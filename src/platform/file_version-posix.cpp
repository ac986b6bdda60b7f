/*
 * Finds the version resource in a PE image with FindVersionResource and copies its bytes out of
 * the file. The size query and the read each open the file and locate the resource anew, so
 * nothing is kept between the calls and the file may have changed in between.
 */
#include "platform/file_version.h"

#include <algorithm>
#include <fstream>

#include "platform/pe_version_resource.h"

namespace halvane::platform {

namespace {

base::Status Locate(std::ifstream& in, ResourceLocation* location) {
  // A read past the end leaves the stream in a failed state in which seekg does nothing, so the
  // state is cleared before each seek. The result is true only when all `size` bytes arrived.
  ReadAt read = [&in](uint64_t offset, uint32_t size, char* out) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(out, size);
    return static_cast<bool>(in);
  };
  return FindVersionResource(read, location);
}

}  // namespace

uint32_t FileVersionInfoSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  ResourceLocation location;
  if (!in || !Locate(in, &location).ok()) return 0;
  return location.size;
}

base::Status ReadFileVersionInfo(const std::string& path, uint32_t size, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return base::Status::Error(base::Code::kIo, "cannot open " + path);
  ResourceLocation location;
  if (base::Status s = Locate(in, &location); !s.ok()) return s;
  // The smaller size wins: a caller asking for 100 bytes of a 900-byte resource gets 100, and one
  // asking for more gets no bytes from beyond the resource.
  data->resize(std::min(size, location.size));
  in.clear();
  in.seekg(static_cast<std::streamoff>(location.offset));
  if (!in.read(data->data(), static_cast<std::streamsize>(data->size()))) {
    return base::Status::Error(base::Code::kIo, "cannot read the version resource of " + path);
  }
  return base::Status::Ok();
}

bool QueryRootBlock(const std::string& data, FixedFileInfo* info) { return ParseFixedFileInfo(data, info); }

}  // namespace halvane::platform
