#include <filesystem>

#include "crs_transfer/crs_transfer.h"
#include "crs_transfer/test_crs_directories.h"

namespace halvane::crs_transfer {
namespace {

namespace fs = std::filesystem;

using InitPosixTest = CrsTransferTest;

// Only the owner may write into the folder of handed-over files.
TEST_F(InitPosixTest, MakesTheProcessedFolderWritableForItsOwnerOnly) {
  fs::create_directory(Path("crs"));
  crs_.Init(0, "T:" + Path("crs"));
  fs::perms processed = fs::status(Path("crs/processed")).permissions();
  EXPECT_EQ(fs::perms::owner_all, processed & fs::perms::owner_all);
  EXPECT_EQ(fs::perms::none, processed & (fs::perms::group_write | fs::perms::others_write));
}

}  // namespace
}  // namespace halvane::crs_transfer
