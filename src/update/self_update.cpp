#include "update/self_update.h"

#include "config/configuration.h"
#include "config/settings.h"
#include "net/http_client.h"
#include "report/error_report.h"
#include "log/log.h"
#include "update/replace_executable.h"
#include "update/update_response.h"
#include "update/update_signature.h"
#include "platform/user_dirs.h"

namespace halvane::update {

namespace {

bool isSuccess(long status) { return status >= 200 && status <= 299; }

base::Status updateError(std::string text) { return base::Status::Error(base::Code::kUpdate, std::move(text)); }

base::Status get(const std::string& url, net::HttpResponse* response) {
  net::HttpRequest request;
  request.url = url;
  return net::Fetch(request, response);
}

base::Status noKeyError() { return updateError("no update key is configured, so the update is not applied"); }

// Only the publisher's signature makes a download fit to be run.
base::Status checkAuthenticity(const std::string& url, const std::string& executable) {
  const std::string& key_file = config::GetSettings().update_key_file;
  if (key_file.empty()) return noKeyError();
  net::HttpResponse signature;
  base::Status fetched = get(url + ".sig", &signature);
  if (!fetched.ok()) return updateError("cannot fetch the update signature: " + fetched.text());
  if (!isSuccess(signature.status)) {
    return updateError("the update signature answered status " + std::to_string(signature.status) +
                       ", so the update is not applied");
  }
  return verifyUpdateSignature(executable, signature.body, key_file);
}

base::Status applyUpdate(const std::string& url, const net::HttpResponse& download) {
  if (!isSuccess(download.status)) {
    return updateError("the download answered status " + std::to_string(download.status) +
                       ", so the update is not applied");
  }
  base::Status authentic = checkAuthenticity(url, download.body);
  if (!authentic.ok()) return authentic;
  std::string program;
  base::Status located = platform::ExecutablePath(&program);
  if (!located.ok()) return located;
  return replaceExecutable(program, download.body);
}

}  // namespace

base::Status checkForUpdate() {
  // One reading: the log line and the request name the same version.
  std::string version = config::Config().GetVersion();
  net::HttpResponse answer;
  base::Status fetched = get(config::UpdateUrlFor(version), &answer);
  if (!fetched.ok()) {
    report::CaptureError(fetched);
    return fetched;
  }
  UpdateResponse update;
  base::Status read = readUpdateResponse(answer.body, &update);
  if (!read.ok()) {
    report::CaptureError(read);
    log::Warning({"[UPDATE] ", read.text()});
    return read;
  }
  if (update.UpdateBinary.empty()) {
    log::Info({"_no_ update available. current version " + version});
    return base::Status::Ok();
  }
  log::Info({"update available. current version " + version});
  log::Info({"available update: ", update.UpdateBinary});
  // doUpdate reports its own failures; the check itself has succeeded.
  static_cast<void>(doUpdate(update.UpdateBinary));
  return base::Status::Ok();
}

base::Status doUpdate(const std::string& url) {
  // Without a key nothing could be trusted, so nothing is fetched.
  if (config::GetSettings().update_key_file.empty()) {
    base::Status refused = noKeyError();
    report::CaptureError(refused);
    log::Warning({"[UPDATE] ", refused.text()});
    return refused;
  }
  net::HttpResponse download;
  base::Status fetched = get(url, &download);
  log::Info({url});
  if (!fetched.ok()) {
    report::CaptureError(fetched);
    return fetched;
  }
  base::Status applied = applyUpdate(url, download);
  if (!applied.ok()) {
    report::CaptureError(applied);
    log::Warning({"[UPDATE] ", applied.text()});
  }
  return applied;
}

}  // namespace halvane::update
