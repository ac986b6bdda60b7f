#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/status.h"
#include "config/services.h"
#include "crs_transfer/crs_transfer_set.h"
#include "crs_transfer/watch.h"
#include "http/request.h"

namespace halvane::crs_transfer {

// The records named by a paths value "type:directory|type:directory|...":
// each piece split at its first ":" (the directory may hold more of them),
// nothing trimmed, state "UNKNOWN". A piece without ":" names no record.
std::vector<std::shared_ptr<CrsTransferDirectory>> ParsePaths(const std::string& paths);

// A signed decimal 32-bit integer: optional sign, digits only.
base::Status ParseAgencyId(const std::string& text, int32_t* value);

// The CRS file transfer, owned by the App: the set in force (shown in the
// configuration's JSON form) and the watching of its directories.
class CrsTransfer {
 public:
  explicit CrsTransfer(const config::Services& services);
  // Retires the watching and takes the set out of the configuration's form.
  ~CrsTransfer();
  CrsTransfer(const CrsTransfer&) = delete;
  CrsTransfer& operator=(const CrsTransfer&) = delete;

  // "/crs-transfer": sets up the watching of the CRS directories from the
  // form values "agencyId" (the agent id) and "paths". 400 when either is
  // missing or the agent id is no decimal 32-bit integer (then also reported
  // and logged); otherwise 200 once the files already waiting have been
  // handed over.
  void HandleCrsTransfer(const http::Request& request, http::Response& response);

  // Replaces the agent id and directory list as a whole and starts watching
  // them: the earlier watching ends first, then the files already waiting are
  // handed over in this task, and new files in an event task of their own.
  // Set-ups run one at a time. Nothing fails: problems are logged and reported
  // and show in the directories' states.
  void Init(int32_t agent_id, const std::string& paths);

  // The set in force; null before the first set-up.
  std::shared_ptr<const CrsTransferSet> CurrentSet() const { return published_->Current(); }

 private:
  const config::Services& services_;
  // Shared with the configuration's form, which may read it while this ends.
  const std::shared_ptr<PublishedCrsTransferSet> published_;
  base::Mutex setup_mutex_;
  std::unique_ptr<Watch> watch_ GUARDED_BY(setup_mutex_);  // the watching of the set in force
};

}  // namespace halvane::crs_transfer
