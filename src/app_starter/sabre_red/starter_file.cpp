#include "app_starter/sabre_red/starter_file.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

#include "net/http_client.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/file_status.h"
#include "report/home_dir.h"

namespace halvane::sabre_red {

namespace {

// Lets a unique_ptr free the digest context on every way out of FileDigest.
struct DigestFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

base::Status IoError(const std::string& what, const std::string& path, int error_number) {
  return base::Status::Error(base::Code::kIo, what + " " + path + ": " + std::strerror(error_number));
}

std::string InstallerUrl(const config::Services& services, const std::string& path) {
  return services.settings.sabre_installer_url + path;
}

// Hands over the body as received, without trimming or a look at the status code, so an error page
// counts as a checksum that will not match.
base::Status FetchChecksum(const config::Services& services, std::string* checksum) {
  net::HttpRequest request;
  request.url = InstallerUrl(services, "/sabre/md5.php");
  net::HttpResponse response;
  if (base::Status s = services.http.Fetch(request, &response); !s.ok()) return s;
  *checksum = std::move(response.body);
  return base::Status::Ok();
}

// The published checksum as the warning shows it: escaped, and cut when long.
std::string ShownChecksum(const std::string& text) {
  std::string out = "\"";
  // A text of 65 characters shows its first 64, followed by a closing quote and three dots; one of
  // exactly 64 is shown whole.
  for (char c : text.substr(0, 64)) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') {
      // A tab becomes \x09: four characters and the terminating zero, which fit the buffer.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + (text.size() > 64 ? "\"..." : "\"");
}

}  // namespace

DownloadNames::DownloadNames() : salt_(std::random_device{}()) {}

// With the salt 4000123456 the first name ends in ".123456-1.download" and the second in
// ".123456-2.download". The atomic count gives threads that share this maker different numbers.
std::string DownloadNames::Next(const std::string& starter) {
  return starter + "." + std::to_string(salt_ % 1000000) + "-" + std::to_string(++count_) + ".download";
}

std::string WorkspacePath(report::Reporter& reporter) {
  return platform::JoinPath(report::HomeDir(reporter), "Halvane");
}

base::Status FileDigest(const std::string& path, std::string* hex) {
  platform::File file;
  if (base::Status s = platform::OpenFile(path, "rb", &file); !s.ok()) return s;
  std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
    return base::Status::Error(base::Code::kInternal, "cannot start an MD5 digest");
  }
  char buffer[64 * 1024];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) EVP_DigestUpdate(context.get(), buffer, n);
  if (std::ferror(file.get())) return IoError("read", path, errno);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context.get(), digest, &length);
  static const char kDigits[] = "0123456789abcdef";
  hex->clear();
  for (unsigned int i = 0; i < length; ++i) {
    *hex += kDigits[digest[i] >> 4];
    *hex += kDigits[digest[i] & 0xF];
  }
  return base::Status::Ok();
}

bool UpdateRequired(const config::Services& services, const std::string& starter) {
  std::string digest;
  // The local file comes first, so a missing starter costs no request for the checksum.
  if (base::Status s = FileDigest(starter, &digest); !s.ok()) {
    services.log.Warning({"[SABRED RED] installer validation failed:", s.text()});
    return true;
  }
  std::string checksum;
  if (base::Status s = FetchChecksum(services, &checksum); !s.ok()) {
    services.log.Warning({"[SABRE RED] unable to get valid hash:", s.text()});
    return true;
  }
  return checksum != digest;
}

base::Status Install(const config::Services& services, DownloadNames& names, const std::string& starter,
                     std::string* downloaded) {
  std::string url = InstallerUrl(services, "/sabre/SabreRedStarter.exe");
  services.log.Info({"[SABRE RED] Downloading", url, "to", starter});
  std::string name = names.Next(starter);
  platform::File file;
  // The "x" asks for a file that does not exist yet. If the name is taken, the function returns
  // here without removing a file it did not create.
  if (base::Status s = platform::OpenFile(name, "wbx", &file); !s.ok()) return s;
  net::HttpRequest request;
  request.url = url;
  net::HttpResponse response;
  base::Status s = services.http.Fetch(request, &response);
  if (s.ok() && std::fwrite(response.body.data(), 1, response.body.size(), file.get()) != response.body.size()) {
    s = IoError("write", name, errno);
  }
  // Buffered bytes may reach the disk only at the close, so its result counts as a write error.
  // release() gives up ownership first, or the file would be closed twice.
  if (s.ok() && std::fclose(file.release()) != 0) s = IoError("write", name, errno);
  if (!s.ok()) {
    // The file is closed before it is removed, since Windows refuses to delete an open one. After
    // a failed fclose there is nothing left to close.
    file.reset();
    static_cast<void>(platform::RemoveFile(name));
    return s;
  }
  *downloaded = name;
  return base::Status::Ok();
}

base::Status CheckAgainstChecksum(const config::Services& services, const std::string& path) {
  std::string digest;
  if (base::Status s = FileDigest(path, &digest); !s.ok()) {
    return base::Status::Error(base::Code::kVerification,
                               "cannot compute the digest of the download: " + s.text());
  }
  std::string checksum;
  if (base::Status s = FetchChecksum(services, &checksum); !s.ok()) {
    return base::Status::Error(base::Code::kVerification, "cannot get the published checksum: " + s.text());
  }
  if (checksum != digest) {
    return base::Status::Error(base::Code::kVerification,
                               "MD5 digest " + digest + " of the download differs from the published checksum " +
                                   ShownChecksum(checksum));
  }
  return base::Status::Ok();
}

base::Status PutInPlace(const std::string& downloaded, const std::string& starter) {
  // The permission is set before the rename, so the starter is executable from the moment it
  // appears under its name. On an error the download stays, and the caller removes it.
  if (base::Status s = platform::MakeOwnerExecutable(downloaded); !s.ok()) return s;
  return platform::RenameFile(downloaded, starter);
}

}  // namespace halvane::sabre_red
