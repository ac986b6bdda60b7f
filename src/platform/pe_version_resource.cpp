#include "platform/pe_version_resource.h"

#include <vector>

#include "platform/file_version.h"

namespace halvane::platform {

namespace {

constexpr uint32_t kResourceTypeVersion = 16;
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;
// Thirteen fields of four bytes each.
constexpr uint32_t kFixedFileInfoSize = 52;
// Version resources are a few KiB; a larger size means a damaged file.
constexpr uint32_t kMaxResourceSize = 1 << 20;

// Little-endian fields of a block read from the image.
struct Bytes {
  std::string data;
  // The casts matter where char is signed: a byte such as 0x90 would otherwise be sign-extended
  // over the upper byte. Nothing is checked here, so callers must know that both bytes exist.
  uint16_t U16(size_t at) const {
    return static_cast<uint16_t>(static_cast<uint8_t>(data[at]) | static_cast<uint8_t>(data[at + 1]) << 8);
  }
  uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
};

base::Status Malformed(const std::string& what) {
  return base::Status::Error(base::Code::kInvalidInput, "not a valid PE image: " + what);
}

// A section's place in memory and in the file. The two sizes can differ, as the loader fills
// memory beyond the raw data with zeros.
struct Section {
  uint32_t virtual_address;
  uint32_t virtual_size;
  uint32_t raw_size;
  uint32_t raw_offset;
};

class Image {
 public:
  explicit Image(const ReadAt& read) : read_(read) {}

  // Leaves exactly `size` bytes in `out` on success, so fields below that size can be read
  // unchecked.
  bool Block(uint64_t offset, uint32_t size, Bytes* out) const {
    out->data.resize(size);
    return read_(offset, size, out->data.data());
  }

  base::Status Load() {
    Bytes dos;
    if (!Block(0, 64, &dos) || dos.data.compare(0, 2, "MZ") != 0) return Malformed("no DOS header");
    uint64_t pe = dos.U32(0x3C);
    Bytes headers;
    if (!Block(pe, 24, &headers) || headers.data.compare(0, 4, std::string("PE\0\0", 4)) != 0) {
      return Malformed("no PE signature");
    }
    uint16_t sections = headers.U16(6);
    uint16_t optional_size = headers.U16(20);
    Bytes optional;
    if (!Block(pe + 24, optional_size, &optional) || optional_size < 2) return Malformed("no optional header");
    uint16_t magic = optional.U16(0);
    size_t directories;
    if (magic == 0x10B) {
      directories = 96;
    } else if (magic == 0x20B) {
      directories = 112;
    } else {
      return Malformed("unknown optional header");
    }
    uint32_t count = optional_size >= directories ? optional.U32(directories - 4) : 0;
    // The resource table is the third data directory.
    if (count < 3 || optional_size < directories + 3 * 8)
      return base::Status::Error(base::Code::kInvalidInput, "no resource table");
    resource_rva_ = optional.U32(directories + 16);
    if (resource_rva_ == 0) return base::Status::Error(base::Code::kInvalidInput, "no resource table");

    Bytes table;
    if (!Block(pe + 24 + optional_size, sections * 40u, &table)) return Malformed("section table cut short");
    for (uint16_t i = 0; i < sections; ++i) {
      size_t at = i * 40u;
      sections_.push_back({table.U32(at + 12), table.U32(at + 8), table.U32(at + 16), table.U32(at + 20)});
    }
    return base::Status::Ok();
  }

  // The file offset of `size` bytes at a relative virtual address, which must
  // lie within one section's data.
  bool OffsetOf(uint32_t rva, uint32_t size, uint64_t* offset) const {
    for (const Section& s : sections_) {
      uint64_t extent = s.virtual_size != 0 ? s.virtual_size : s.raw_size;
      if (rva < s.virtual_address || rva - s.virtual_address >= extent) continue;
      // With a section at address 0x3000 and raw offset 0x1200, address 0x3050 is 0x50 within and
      // lies at 0x1250 in the file.
      uint64_t within = rva - s.virtual_address;
      // The sum is 64 bits wide and cannot wrap. Addresses past the raw data exist only in memory,
      // so they have no file offset.
      if (within + size > s.raw_size) return false;
      *offset = s.raw_offset + within;
      return true;
    }
    return false;
  }

  // The entry of a resource directory (an offset in the resource table) with
  // this id, or its first entry when `id` is 0. Sets whether it is a subdirectory.
  base::Status Entry(uint32_t directory, uint32_t id, uint32_t* target, bool* subdirectory) const {
    uint64_t at;
    Bytes head;
    if (!OffsetOf(resource_rva_ + directory, 16, &at) || !Block(at, 16, &head)) {
      return Malformed("resource directory out of bounds");
    }
    uint32_t entries = head.U16(12) + head.U16(14);
    Bytes list;
    if (!OffsetOf(resource_rva_ + directory + 16, entries * 8, &at) || !Block(at, entries * 8, &list)) {
      return Malformed("resource directory out of bounds");
    }
    for (uint32_t i = 0; i < entries; ++i) {
      uint32_t name = list.U32(i * 8);
      if (id != 0 && name != id) continue;
      uint32_t data = list.U32(i * 8 + 4);
      *subdirectory = (data & 0x80000000u) != 0;
      *target = data & 0x7FFFFFFFu;
      return base::Status::Ok();
    }
    return base::Status::Error(base::Code::kInvalidInput, "no version resource");
  }

  base::Status FindVersion(ResourceLocation* location) const {
    // Three levels: type, name, language; the last leads to the data entry.
    uint32_t directory = 0;
    bool subdirectory = true;
    // Id 16 selects the type; the zeros take the first name and the first language. Each round's
    // target is the next round's directory.
    for (uint32_t id : {kResourceTypeVersion, 0u, 0u}) {
      if (!subdirectory) return Malformed("resource tree too shallow");
      if (base::Status s = Entry(directory, id, &directory, &subdirectory); !s.ok()) return s;
    }
    if (subdirectory) return Malformed("resource tree too deep");
    uint64_t at;
    Bytes data_entry;
    if (!OffsetOf(resource_rva_ + directory, 16, &at) || !Block(at, 16, &data_entry)) {
      return Malformed("resource entry out of bounds");
    }
    // Unlike the offsets in the tree, this address is relative to the image, so resource_rva_ is
    // not added.
    uint32_t rva = data_entry.U32(0);
    uint32_t size = data_entry.U32(4);
    if (size == 0 || size > kMaxResourceSize || !OffsetOf(rva, size, &location->offset)) {
      return Malformed("version resource out of bounds");
    }
    char last;
    // Reading the last byte shows that the file reaches that far without loading the whole
    // resource.
    if (!read_(location->offset + size - 1, 1, &last)) return Malformed("version resource cut short");
    location->size = size;
    return base::Status::Ok();
  }

 private:
  // Only a reference: the callback must outlive the Image.
  const ReadAt& read_;
  uint32_t resource_rva_ = 0;
  std::vector<Section> sections_;
};

}  // namespace

base::Status FindVersionResource(const ReadAt& read, ResourceLocation* location) {
  Image image(read);
  if (base::Status s = image.Load(); !s.ok()) return s;
  return image.FindVersion(location);
}

bool ParseFixedFileInfo(const std::string& block, FixedFileInfo* info) {
  Bytes b{block};
  if (b.data.size() < 6) return false;
  size_t length = b.U16(0);
  size_t value_length = b.U16(2);
  // The block's own length, not the buffer's, bounds the reads below, so it must fit the buffer
  // first.
  if (length > b.data.size() || value_length < kFixedFileInfoSize) return false;
  // The key is a NUL-terminated UTF-16 text; the value follows on a 32-bit boundary.
  size_t at = 6;
  while (at + 2 <= length && b.U16(at) != 0) at += 2;
  // Skips the terminator and rounds up to a multiple of 4: with the key "VS_VERSION_INFO" the loop
  // stops at 36, and 41 rounded down gives 40.
  at = (at + 2 + 3) & ~size_t{3};
  if (at + kFixedFileInfoSize > length || b.U32(at) != kFixedFileInfoSignature) return false;
  info->file_version_ms = b.U32(at + 8);
  info->file_version_ls = b.U32(at + 12);
  info->product_version_ms = b.U32(at + 16);
  info->product_version_ls = b.U32(at + 20);
  return true;
}

}  // namespace halvane::platform
