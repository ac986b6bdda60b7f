#include "crs_transfer/upload.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "config/configuration.h"
#include "net/http_client.h"
#include "report/error_report.h"
#include "log/log.h"
#include "platform/environment.h"

namespace halvane::crs_transfer {

namespace {

base::Status fileError(const std::string& what, const std::string& path, int error_number) {
  return base::Status::Error(base::Code::kIo, what + " " + path + ": " + std::generic_category().message(error_number));
}

// The body is streamed from the file, so make sure now that it can be read at all.
base::Status checkReadable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return fileError("open", path, errno);
  bool failed = std::fgetc(file) == EOF && std::ferror(file);
  int error_number = errno;
  std::fclose(file);
  if (failed) return fileError("read", path, error_number);
  return base::Status::Ok();
}

// Header values come from file names and the browser: a line break or NUL in
// them would end the header early and let the rest pass as headers of its own.
base::Status checkHeaders(const std::vector<std::pair<std::string, std::string>>& headers) {
  for (const auto& [name, value] : headers) {
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
      return base::Status::Error(base::Code::kHttp, "invalid header field value for " + name);
    }
  }
  return base::Status::Ok();
}

}  // namespace

bool uploadBlackbox(const std::string& directory, const std::string& name,
                    const config::CrsTransferDirectory& match, int32_t agent_id) {
  log::Info({"[CRS-TRANSFER UPLOAD] start uploading to blackbox"});
  std::string path = platform::JoinPath(directory, name);
  base::Status readable = checkReadable(path);
  if (!readable.ok()) {
    report::CaptureError(readable);
    log::Warning({"[CRS-TRANSFER UPLOAD] unable to get file content", readable.text()});
    return false;
  }

  net::HttpRequest request;
  request.method = "POST";
  request.url = config::CentralBaseUrl() + "/blackbox/upload";
  request.body_file = path;
  request.headers = {{"Tamsa-Owner", std::to_string(agent_id)}, {"Tamsa-Name", name}, {"Tamsa-Type", match.Type}};
  base::Status built = checkHeaders(request.headers);
  if (!built.ok()) {
    log::Warning({built.text()});
    return false;
  }
  // The body is the file as it is, no form.
  request.omit_content_type = true;

  net::HttpResponse response;
  base::Status sent = net::Fetch(request, &response);
  if (!sent.ok()) {
    report::CaptureError(sent);
    log::Warning({"[CRS-TRANSFER UPLOAD] unable to upload file to blackbox:", sent.text()});
    return false;
  }
  if (response.status == 200) {
    log::Info({"[CRS-TRANSFER UPLOAD] uploaded file successfully", name});
    return true;
  }
  std::string code = std::to_string(response.status);
  report::CaptureMessage("[CRS-TRANSFER UPLOAD] received http response != 200 => " + code);
  log::Warning({"[CRS-TRANSFER UPLOAD] received http response != 200 => ", code});
  return false;
}

}  // namespace halvane::crs_transfer
