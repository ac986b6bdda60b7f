#include <filesystem>
#include <memory>

#include "crs_transfer/hand_off.h"
#include "crs_transfer/test_crs_directories.h"

namespace halvane::crs_transfer {
namespace {

namespace fs = std::filesystem;

using HandOffPosixTest = CrsTransferTest;

// Only POSIX file names can hold a line break; it must not reach a header.
TEST_F(HandOffPosixTest, FailsBeforeSendingWhenTheNameCannotBeSent) {
  fs::create_directory(Path("crs"));
  auto set = std::make_shared<CrsTransferSet>();
  set->agent_id = 17;
  set->directories.push_back(std::make_shared<CrsTransferDirectory>("T", Path("crs"), "OBSERVING"));
  PublishedCrsTransferSet published;
  published.Publish(set);
  WriteFile(Path("crs/line\nbreak"), "data");
  HandleFile(services_.Services(), published, Path("crs/line\nbreak"));
  EXPECT_GE(Find("[WARNING] invalid header field value for Tamsa-Name "), 0);
  EXPECT_EQ(-1, Find("unable to upload file"));
}

}  // namespace
}  // namespace halvane::crs_transfer
