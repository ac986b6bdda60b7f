/*
 * Asks the update server whether an update is offered for the running version and, if so,
 * downloads it, checks its signature and puts it in place of the program's executable.
 * checkForUpdate reads the answer and hands the address to doUpdate, which fetches the file;
 * applyUpdate lets it through only after checkAuthenticity has accepted it. Failures travel up as
 * a Status, and the two public functions report them. The key file comes from the settings, which
 * main installs first.
 */
#include "main/self_update.h"

#include "config/configuration.h"
#include "config/settings.h"
#include "helper/http_client.h"
#include "logger/error_report.h"
#include "logger/log.h"
#include "main/replace_executable.h"
#include "main/update_response.h"
#include "main/update_signature.h"
#include "platform/user_dirs.h"

namespace app {

namespace {

// Both ends count: 200 and 299 pass, while 199, 302 and 404 do not.
bool isSuccess(long status) { return status >= 200 && status <= 299; }

helper::Status updateError(std::string text) { return helper::Status::Error("update", std::move(text)); }

helper::Status get(const std::string& url, helper::HttpResponse* response) {
  helper::HttpRequest request;
  request.url = url;
  return helper::Fetch(request, response);
}

helper::Status noKeyError() { return updateError("no update key is configured, so the update is not applied"); }

// Only the publisher's signature makes a download fit to be run.
helper::Status checkAuthenticity(const std::string& url, const std::string& executable) {
  const std::string& key_file = config::GetSettings().update_key_file;
  if (key_file.empty()) return noKeyError();
  helper::HttpResponse signature;
  // The signature's address is the download's with ".sig" added at the very end, so ".../app"
  // gives ".../app.sig".
  helper::Status fetched = get(url + ".sig", &signature);
  if (!fetched.ok()) return updateError("cannot fetch the update signature: " + fetched.text());
  // An error page has a body too; without this test the text of a 404 would be passed on as the
  // signature.
  if (!isSuccess(signature.status)) {
    return updateError("the update signature answered status " + std::to_string(signature.status) +
                       ", so the update is not applied");
  }
  return verifyUpdateSignature(executable, signature.body, key_file);
}

// Replacing the executable comes last, so a bad status, a failed signature check or an unknown
// program path returns before it is touched.
helper::Status applyUpdate(const std::string& url, const helper::HttpResponse& download) {
  if (!isSuccess(download.status)) {
    return updateError("the download answered status " + std::to_string(download.status) +
                       ", so the update is not applied");
  }
  helper::Status authentic = checkAuthenticity(url, download.body);
  if (!authentic.ok()) return authentic;
  std::string program;
  helper::Status located = platform::ExecutablePath(&program);
  if (!located.ok()) return located;
  return replaceExecutable(program, download.body);
}

}  // namespace

// An error means that the answer could not be fetched or read; "no update" and an update that
// failed to install both return Ok.
helper::Status checkForUpdate() {
  // One reading: the log line and the request name the same version.
  std::string version = config::Config().GetVersion();
  helper::HttpResponse answer;
  helper::Status fetched = get(config::UpdateUrlFor(version), &answer);
  if (!fetched.ok()) {
    report::CaptureError(fetched);
    return fetched;
  }
  UpdateResponse update;
  helper::Status read = readUpdateResponse(answer.body, &update);
  if (!read.ok()) {
    report::CaptureError(read);
    logger::Warning({"[UPDATE] ", read.text()});
    return read;
  }
  if (update.UpdateBinary.empty()) {
    logger::Info({"_no_ update available. current version " + version});
    return helper::Status::Ok();
  }
  logger::Info({"update available. current version " + version});
  logger::Info({"available update: ", update.UpdateBinary});
  // doUpdate reports its own failures; the check itself has succeeded.
  static_cast<void>(doUpdate(update.UpdateBinary));
  return helper::Status::Ok();
}

helper::Status doUpdate(const std::string& url) {
  // Without a key nothing could be trusted, so nothing is fetched.
  if (config::GetSettings().update_key_file.empty()) {
    helper::Status refused = noKeyError();
    report::CaptureError(refused);
    logger::Warning({"[UPDATE] ", refused.text()});
    return refused;
  }
  helper::HttpResponse download;
  helper::Status fetched = get(url, &download);
  // Logged before the result is tested, so the address is on record for a failed download too.
  logger::Info({url});
  if (!fetched.ok()) {
    report::CaptureError(fetched);
    return fetched;
  }
  helper::Status applied = applyUpdate(url, download);
  if (!applied.ok()) {
    report::CaptureError(applied);
    logger::Warning({"[UPDATE] ", applied.text()});
  }
  return applied;
}

}  // namespace app
