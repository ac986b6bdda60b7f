#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/shared_record.h"
#include "base/status.h"
#include "config/services.h"

namespace halvane::update {

// The outcome of the last update check.
struct UpdateStatus {
  std::optional<std::chrono::system_clock::time_point> checked_at;  // none before the first check
  // "no update available", "update applied", or why the check or the update failed.
  std::string outcome;
  bool ok = false;
};

// Who puts an update in place: each user's tray program, or the machine's
// update service where users cannot write the program's folder.
enum class Updater { kUserProgram, kMachineService };

// Replaces the program's file by a newer published version.
class SelfUpdate {
 public:
  explicit SelfUpdate(const config::Services& services, Updater updater = Updater::kUserProgram);

  // Asks the central update endpoint whether a newer version than the
  // configured one exists and, if so, hands its address to DoUpdate. Logs
  // the outcome; a failure goes to the error-report service. The result only
  // tells whether the check itself failed (no answer, an unreadable answer);
  // it runs once per start and is not retried. A user's program whose folder
  // it may not write leaves the download to the update service.
  base::Status CheckForUpdate();

  // Downloads the executable at `url` and, when the answer is a success, its
  // signature at `url` + ".sig" verifies against the publisher key, its
  // version resource is not older than the program's own (the service also
  // refuses a download without one) and the replacement succeeds, puts it in
  // place of the running program's file.
  // The running process goes on unchanged. Logs the address once the
  // download has returned; every failure is reported, and a failure after an
  // answer arrived is also logged as "[UPDATE] " warning.
  base::Status DoUpdate(const std::string& url);

  UpdateStatus LastCheck() const { return last_check_.Get(); }

 private:
  // Keeps the outcome of a check for LastCheck.
  void Record(const std::string& outcome, bool ok);

  base::Status Get(const std::string& url, net::HttpResponse* response) const;
  base::Status CheckAuthenticity(const std::string& url, const std::string& executable) const;
  base::Status CheckNotOlder(const std::string& executable) const;
  base::Status ApplyUpdate(const std::string& url, const net::HttpResponse& download) const;

  const config::Services& services_;
  const Updater updater_;
  base::SharedRecord<UpdateStatus> last_check_;
};

}  // namespace halvane::update
