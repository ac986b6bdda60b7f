#include "crs_transfer/hand_off.h"

#include <memory>

#include "crs_transfer/upload.h"
#include "platform/compare_paths.h"
#include "platform/environment.h"
#include "platform/file_io.h"

namespace halvane::crs_transfer {

FilePath SplitFilePath(const std::string& path) {
  // "/" separates everywhere; the platform may have a separator of its own.
  const char separators[] = {'/', platform::PathSeparator(), '\0'};
  // The list is a C string ended by the NUL; where the platform's separator is "/" too, it just
  // holds it twice.
  size_t cut = path.find_last_of(separators);
  if (cut == std::string::npos) return {"", path};
  // The separator stays with the directory: "/srv/crs/file.txt" is cut at 8 into "/srv/crs/" and
  // "file.txt".
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

void HandleFile(const config::Services& services, const PublishedCrsTransferSet& published,
                const std::string& path) {
  services.log.Info({"[CRS-TRANSFER UPLOAD] handling file.."});
  FilePath file = SplitFilePath(path);
  services.log.Info({"PATH: ", file.directory, "RELATIVE FILE:", file.name});

  // One read of the set: the agent id and the list belong together.
  std::shared_ptr<const CrsTransferSet> set = published.Current();
  if (set == nullptr) set = std::make_shared<CrsTransferSet>();
  std::shared_ptr<CrsTransferDirectory> match;
  for (const auto& directory : set->directories) {
    services.log.Info(
        {"[CRS-TRANSFER UPLOAD] compare directories: ", platform::SanitizePathName(directory->directory),
         platform::SanitizePathName(file.directory)});
    if (platform::PathsEqual(directory->directory, file.directory)) match = directory;
  }
  if (match == nullptr || match->type.empty()) {
    services.log.Warning(
        {"[CRS TRANSFER] skip upload; there is no type set for the directory or the matching "
         "directory is not in the configured chain"});
    return;
  }
  if (set->agent_id == 0) {
    services.log.Warning({"[CRS TRANSFER] received new file but there is no agentId set :( - skipped upload"});
    return;
  }
  bool uploaded = UploadBlackbox(services, file.directory, file.name, *match, set->agent_id);
  match->RecordUpload({file.name, std::chrono::system_clock::now(), uploaded});
  if (!uploaded) return;

  std::string target = platform::JoinPath(platform::JoinPath(file.directory, "processed"), file.name);
  if (base::Status moved = platform::RenameFile(path, target); !moved.ok()) {
    services.log.Problem(moved, {"[CRS TRANSFER] file has been processed but move to processed failed"});
  }
}

}  // namespace halvane::crs_transfer
