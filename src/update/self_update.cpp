#include "update/self_update.h"

#include <filesystem>

#include "net/http_client.h"
#include "platform/file_replace.h"
#include "platform/user_dirs.h"
#include "update/program_version.h"
#include "update/replace_executable.h"
#include "update/update_response.h"
#include "update/update_signature.h"

namespace halvane::update {

namespace {

// The range includes both ends; redirects such as 304 and errors such as 404 do not count, even
// when they carry a body.
bool IsSuccess(long status) { return status >= 200 && status <= 299; }

// Where users may not write, the machine's update service replaces the file.
bool FolderWritable() {
  std::string program;
  if (!platform::ExecutablePath(&program).ok()) return true;  // the replacement reports it
  return platform::CheckFolderWritable(std::filesystem::path(program).parent_path().string()).ok();
}

base::Status Refused(std::string text) { return base::Status::Error(base::Code::kVerification, std::move(text)); }

base::Status NoKeyError() { return Refused("no update key is configured, so the update is not applied"); }

}  // namespace

SelfUpdate::SelfUpdate(const config::Services& services, Updater updater)
    : services_(services), updater_(updater) {}

// Success means only that the exchange worked. The HTTP status stays in the response, which is why
// the download and the signature are checked with IsSuccess afterwards.
base::Status SelfUpdate::Get(const std::string& url, net::HttpResponse* response) const {
  net::HttpRequest request;
  request.url = url;
  return services_.http.Fetch(request, response);
}

// Only the publisher's signature makes a download fit to be run.
base::Status SelfUpdate::CheckAuthenticity(const std::string& url, const std::string& executable) const {
  const std::string& key_file = services_.settings.update_key_file;
  if (key_file.empty()) return NoKeyError();
  net::HttpResponse signature;
  base::Status fetched = Get(url + ".sig", &signature);
  if (!fetched.ok())
    return base::Status::Error(base::Code::kNetwork, "cannot fetch the update signature: " + fetched.text());
  if (!IsSuccess(signature.status)) {
    return base::Status::Error(base::Code::kNetwork, "the update signature answered status " +
                                                         std::to_string(signature.status) +
                                                         ", so the update is not applied");
  }
  return VerifyUpdateSignature(executable, signature.body, key_file);
}

// A signed old version must not come back: it would bring back what the
// newer one fixed.
base::Status SelfUpdate::CheckNotOlder(const std::string& executable) const {
  FileVersion offered;
  if (base::Status read = ImageVersion(executable, &offered); !read.ok()) {
    // The POSIX build has no version resource; the Windows service takes
    // only what states its version.
    if (updater_ == Updater::kUserProgram) return base::Status::Ok();
    return Refused("the download has no readable version (" + read.text() + "), so the update is not applied");
  }
  FileVersion own;
  if (base::Status known = OwnVersion(services_.configuration.GetVersion(), &own); !known.ok()) return known;
  if (offered < own) {
    return Refused("the download's version " + offered.Text() + " is older than the program's " + own.Text() +
                   ", so the update is not applied");
  }
  return base::Status::Ok();
}

base::Status SelfUpdate::ApplyUpdate(const std::string& url, const net::HttpResponse& download) const {
  if (!IsSuccess(download.status)) {
    return base::Status::Error(base::Code::kNetwork, "the download answered status " +
                                                         std::to_string(download.status) +
                                                         ", so the update is not applied");
  }
  base::Status authentic = CheckAuthenticity(url, download.body);
  if (!authentic.ok()) return authentic;
  base::Status newer = CheckNotOlder(download.body);
  if (!newer.ok()) return newer;
  std::string program;
  base::Status located = platform::ExecutablePath(&program);
  if (!located.ok()) return located;
  return ReplaceExecutable(program, download.body);
}

void SelfUpdate::Record(const std::string& outcome, bool ok) {
  last_check_.Set({std::chrono::system_clock::now(), outcome, ok});
}

base::Status SelfUpdate::CheckForUpdate() {
  // One reading: the log line and the request name the same version.
  std::string version = services_.configuration.GetVersion();
  net::HttpResponse answer;
  base::Status fetched = Get(services_.configuration.UpdateUrlFor(version), &answer);
  if (!fetched.ok()) {
    services_.reporter.CaptureError(fetched);
    Record("the update check failed: " + fetched.text(), false);
    return fetched;
  }
  UpdateResponse update;
  base::Status read = ReadUpdateResponse(answer.body, &update);
  if (!read.ok()) {
    services_.log.Problem(read, {"[UPDATE] ", read.text()});
    Record("the update check failed: " + read.text(), false);
    return read;
  }
  if (update.update_binary.empty()) {
    services_.log.Info({"_no_ update available. current version " + version});
    Record("no update available", true);
    return base::Status::Ok();
  }
  services_.log.Info({"update available. current version " + version});
  services_.log.Info({"available update: ", update.update_binary});
  if (updater_ == Updater::kUserProgram && !FolderWritable()) {
    services_.log.Info({"the program's folder is not writable for this user: the update service applies updates"});
    Record("update available; left to the update service, since this user may not write the program's folder",
           true);
    return base::Status::Ok();
  }
  // DoUpdate reports its own failures; the check itself has succeeded.
  base::Status applied = DoUpdate(update.update_binary);
  Record(applied.ok() ? "update applied; it runs from the next start" : "update not applied: " + applied.text(),
         applied.ok());
  return base::Status::Ok();
}

base::Status SelfUpdate::DoUpdate(const std::string& url) {
  // Without a key nothing could be trusted, so nothing is fetched.
  if (services_.settings.update_key_file.empty()) {
    base::Status refused = NoKeyError();
    services_.log.Problem(refused, {"[UPDATE] ", refused.text()});
    return refused;
  }
  net::HttpResponse download;
  base::Status fetched = Get(url, &download);
  // Logged before the result is examined, so the address is on record for a failed download too.
  services_.log.Info({url});
  if (!fetched.ok()) {
    services_.reporter.CaptureError(fetched);
    return fetched;
  }
  base::Status applied = ApplyUpdate(url, download);
  if (!applied.ok()) {
    services_.log.Problem(applied, {"[UPDATE] ", applied.text()});
  }
  return applied;
}

}  // namespace halvane::update
