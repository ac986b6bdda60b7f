#include "crs_transfer/upload.h"

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

#include "net/http_client.h"
#include "platform/environment.h"
#include "platform/file_io.h"

namespace halvane::crs_transfer {

namespace {

// The body is streamed from the file, so make sure now that it can be read at all.
base::Status CheckReadable(const std::string& path) {
  platform::File file;
  if (base::Status opened = platform::OpenFile(path, "rb", &file); !opened.ok()) return opened;
  if (std::fgetc(file.get()) == EOF && std::ferror(file.get())) {
    return base::Status::Error(base::Code::kIo, "read " + path + ": " + std::generic_category().message(errno));
  }
  return base::Status::Ok();
}

// Header values come from file names and the browser: a line break or NUL in
// them would end the header early and let the rest pass as headers of its own.
base::Status CheckHeaders(const std::vector<std::pair<std::string, std::string>>& headers) {
  for (const auto& [name, value] : headers) {
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
      return base::Status::Error(base::Code::kInvalidInput, "invalid header field value for " + name);
    }
  }
  return base::Status::Ok();
}

}  // namespace

bool UploadBlackbox(const config::Services& services, const std::string& directory, const std::string& name,
                    const CrsTransferDirectory& match, int32_t agent_id) {
  services.log.Info({"[CRS-TRANSFER UPLOAD] start uploading to blackbox"});
  std::string path = platform::JoinPath(directory, name);
  base::Status readable = CheckReadable(path);
  if (!readable.ok()) {
    services.log.Problem(readable, {"[CRS-TRANSFER UPLOAD] unable to get file content", readable.text()});
    return false;
  }

  net::HttpRequest request;
  request.method = "POST";
  request.url = services.configuration.CentralBaseUrl() + "/blackbox/upload";
  request.body_file = path;
  request.headers = {{"Tamsa-Owner", std::to_string(agent_id)}, {"Tamsa-Name", name}, {"Tamsa-Type", match.type}};
  base::Status built = CheckHeaders(request.headers);
  if (!built.ok()) {
    services.log.Warning({built.text()});
    return false;
  }
  // The body is the file as it is, no form.
  request.omit_content_type = true;

  net::HttpResponse response;
  base::Status sent = services.http.Fetch(request, &response);
  if (!sent.ok()) {
    services.log.Problem(sent, {"[CRS-TRANSFER UPLOAD] unable to upload file to blackbox:", sent.text()});
    return false;
  }
  if (response.status == 200) {
    services.log.Info({"[CRS-TRANSFER UPLOAD] uploaded file successfully", name});
    return true;
  }
  std::string code = std::to_string(response.status);
  services.reporter.CaptureMessage("[CRS-TRANSFER UPLOAD] received http response != 200 => " + code);
  services.log.Warning({"[CRS-TRANSFER UPLOAD] received http response != 200 => ", code});
  return false;
}

}  // namespace halvane::crs_transfer
