/*
 * Takes prepared PE images through the size, read and query steps, then does the same with damaged
 * copies. The copies are made at run time from a good image, by cutting it or changing single
 * bytes, so each one differs from a working file in one known way. A damaged file must show up as
 * size zero, a damaged block as a false result.
 */
#include "platform/file_version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/fake_program.h"
#include "support/pe_fixture.h"

namespace halvane::platform {
namespace {

using support::PeFixture;
using support::TempDir;

// A file that cannot be opened gives an empty string, which is why the caller checks for one
// before it patches bytes.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// All three steps, as the version query takes them.
bool ReadVersion(const std::string& path, FixedFileInfo* info) {
  uint32_t size = FileVersionInfoSize(path);
  std::string data;
  return size != 0 && ReadFileVersionInfo(path, size, &data).ok() && QueryRootBlock(data, info);
}

TEST(FileVersionTest, ReadsFileVersionOfBothImageWidths) {
  for (const char* name : {"version_4_1_0_12-pe32", "version_4_1_0_12-pe64"}) {
    std::string path = PeFixture(name);
    FixedFileInfo info;
    ASSERT_TRUE(ReadVersion(path, &info)) << path;
    // Each word packs two parts, the higher one in the upper 16 bits: 4.1 is 0x00040001 and 0.12
    // is 0x0000000C.
    EXPECT_EQ(info.file_version_ms, 0x00040001u) << path;
    EXPECT_EQ(info.file_version_ls, 0x0000000Cu) << path;
    // The product version, 9.8.7.65535, shares no part with the file version, so mixed-up fields
    // would show; 65535 is the largest value a part can hold.
    EXPECT_EQ(info.product_version_ms, 0x00090008u) << path;
    EXPECT_EQ(info.product_version_ls, 0x0007FFFFu) << path;
  }
}

TEST(FileVersionTest, FilesWithoutVersionResourceHaveSizeZero) {
  TempDir dir;
  std::string no_version = PeFixture("no_version-pe64");
  std::string good = PeFixture("version_1_2_3_4-pe32");
  std::string image = ReadFile(good);
  ASSERT_FALSE(image.empty());

  // Cut short and damaged copies of a good image must fail, never read out of bounds.
  std::string truncated = dir.File("truncated.exe");
  // The start of the block's key, "VS_V" in UTF-16. The length is given because the text contains
  // zero bytes, at the first of which a plain literal would end.
  size_t resource = image.find(std::string("V\0S\0_\0V\0", 8));
  ASSERT_NE(resource, std::string::npos);
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before it is examined.
  std::ofstream(truncated, std::ios::binary) << image.substr(0, resource + 8);
  std::string bad_sections = dir.File("bad_sections.exe");
  std::string damaged = image;
  // The offset of the PE header is stored at 0x3C, low byte first. Two of its four bytes are
  // enough as long as the header starts below 64 KB. The section count follows the 4-byte
  // signature and the 2-byte machine type, hence `pe + 6`.
  uint32_t pe = static_cast<uint8_t>(image[0x3C]) | static_cast<uint8_t>(image[0x3D]) << 8;
  damaged[pe + 6] = '\xff';  // more sections than the file holds
  damaged[pe + 7] = '\xff';
  std::ofstream(bad_sections, std::ios::binary) << damaged;
  std::string text = dir.File("text.exe");
  // At 19 bytes the text has the right first two letters but ends before the header offset at
  // 0x3C.
  std::ofstream(text) << "MZ but nothing else";

  for (const std::string& path : {dir.File("missing.exe"), no_version, truncated, bad_sections, text}) {
    EXPECT_EQ(FileVersionInfoSize(path), 0u) << path;
  }
  // Shows that the zeros above come from the damage, since the image the copies were made from
  // does have a size.
  EXPECT_GT(FileVersionInfoSize(good), 0u);
}

TEST(FileVersionTest, RootBlockNeedsTheFixedInfoSignature) {
  TempDir dir;
  std::string path = PeFixture("version_1_2_3_4-pe64");
  std::string data;
  ASSERT_TRUE(ReadFileVersionInfo(path, FileVersionInfoSize(path), &data).ok());
  FixedFileInfo info;
  ASSERT_TRUE(QueryRootBlock(data, &info));

  std::string unsigned_block = data;
  // 0xFEEF04BD as it lies in the file, low byte first.
  size_t signature = unsigned_block.find("\xBD\x04\xEF\xFE");
  ASSERT_NE(signature, std::string::npos);
  unsigned_block[signature] = 0;
  EXPECT_FALSE(QueryRootBlock(unsigned_block, &info));
  // The fixed information starts at byte 40: 6 bytes of header, 32 of key with its terminator and
  // 2 of padding. The cut leaves none of it.
  EXPECT_FALSE(QueryRootBlock(data.substr(0, 40), &info));
  EXPECT_FALSE(QueryRootBlock("", &info));
  EXPECT_FALSE(ReadFileVersionInfo(dir.File("missing.exe"), 100, &data).ok());
}

}  // namespace
}  // namespace halvane::platform
