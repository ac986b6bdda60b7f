#include "crs-transfer/upload.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "config/configuration.h"
#include "helper/http_client.h"
#include "logger/error_report.h"
#include "logger/log.h"
#include "platform/environment.h"

namespace crs_transfer {

namespace {

helper::Status fileError(const std::string& what, const std::string& path, int error_number) {
  return helper::Status::Error("io", what + " " + path + ": " + std::generic_category().message(error_number));
}

// The body is streamed from the file, so make sure now that it can be read at all.
helper::Status checkReadable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return fileError("open", path, errno);
  bool failed = std::fgetc(file) == EOF && std::ferror(file);
  int error_number = errno;
  std::fclose(file);
  if (failed) return fileError("read", path, error_number);
  return helper::Status::Ok();
}

// Header values come from file names and the browser: a line break or NUL in
// them would end the header early and let the rest pass as headers of its own.
helper::Status checkHeaders(const std::vector<std::pair<std::string, std::string>>& headers) {
  for (const auto& [name, value] : headers) {
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
      return helper::Status::Error("http", "invalid header field value for " + name);
    }
  }
  return helper::Status::Ok();
}

}  // namespace

bool uploadBlackbox(const std::string& directory, const std::string& name,
                    const config::CrsTransferDirectory& match, int32_t agent_id) {
  logger::Info({"[CRS-TRANSFER UPLOAD] start uploading to blackbox"});
  std::string path = platform::JoinPath(directory, name);
  helper::Status readable = checkReadable(path);
  if (!readable.ok()) {
    report::CaptureError(readable);
    logger::Warning({"[CRS-TRANSFER UPLOAD] unable to get file content", readable.text()});
    return false;
  }

  helper::HttpRequest request;
  request.method = "POST";
  request.url = config::CentralBaseUrl() + "/blackbox/upload";
  request.body_file = path;
  request.headers = {{"Tamsa-Owner", std::to_string(agent_id)}, {"Tamsa-Name", name}, {"Tamsa-Type", match.Type}};
  helper::Status built = checkHeaders(request.headers);
  if (!built.ok()) {
    logger::Warning({built.text()});
    return false;
  }
  // The body is the file as it is, no form.
  request.omit_content_type = true;

  helper::HttpResponse response;
  helper::Status sent = helper::Fetch(request, &response);
  if (!sent.ok()) {
    report::CaptureError(sent);
    logger::Warning({"[CRS-TRANSFER UPLOAD] unable to upload file to blackbox:", sent.text()});
    return false;
  }
  if (response.status == 200) {
    logger::Info({"[CRS-TRANSFER UPLOAD] uploaded file successfully", name});
    return true;
  }
  std::string code = std::to_string(response.status);
  report::CaptureMessage("[CRS-TRANSFER UPLOAD] received http response != 200 => " + code);
  logger::Warning({"[CRS-TRANSFER UPLOAD] received http response != 200 => ", code});
  return false;
}

}  // namespace crs_transfer
