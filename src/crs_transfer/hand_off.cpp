#include "crs_transfer/hand_off.h"

#include <filesystem>
#include <memory>

#include "config/crs_transfer_set.h"
#include "crs_transfer/upload.h"
#include "platform/compare_paths.h"
#include "report/error_report.h"
#include "log/log.h"
#include "platform/environment.h"

namespace halvane::crs_transfer {

FilePath splitFilePath(const std::string& path) {
  // "/" separates everywhere; the platform may have a separator of its own.
  const char separators[] = {'/', platform::PathSeparator(), '\0'};
  size_t cut = path.find_last_of(separators);
  if (cut == std::string::npos) return {"", path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

void handleFile(const std::string& path) {
  log::Info({"[CRS-TRANSFER UPLOAD] handling file.."});
  FilePath file = splitFilePath(path);
  log::Info({"PATH: ", file.directory, "RELATIVE FILE:", file.name});

  // One read of the set: the agent id and the list belong together.
  std::shared_ptr<const config::CrsTransferSet> set = config::CurrentCrsTransferSet();
  if (set == nullptr) set = std::make_shared<config::CrsTransferSet>();
  std::shared_ptr<config::CrsTransferDirectory> match;
  for (const auto& directory : set->directories) {
    log::Info({"[CRS-TRANSFER UPLOAD] compare directories: ", platform::SanitizePathName(directory->Directory),
                  platform::SanitizePathName(file.directory)});
    if (platform::PathsEqual(directory->Directory, file.directory)) match = directory;
  }
  if (match == nullptr || match->Type.empty()) {
    log::Warning({"[CRS TRANSFER] skip upload; there is no type set for the directory or the matching "
                     "directory is not in the configured chain"});
    return;
  }
  if (set->agent_id == 0) {
    log::Warning({"[CRS TRANSFER] received new file but there is no agentId set :( - skipped upload"});
    return;
  }
  if (!uploadBlackbox(file.directory, file.name, *match, set->agent_id)) return;

  std::string target = platform::JoinPath(platform::JoinPath(file.directory, "processed"), file.name);
  std::error_code error;
  std::filesystem::rename(path, target, error);
  if (error) {
    report::CaptureError(base::Status::Error(base::Code::kIo, "rename " + path + " " + target + ": " + error.message()));
    log::Warning({"[CRS TRANSFER] file has been processed but move to processed failed"});
  }
}

}  // namespace halvane::crs_transfer
