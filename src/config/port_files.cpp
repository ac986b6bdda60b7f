#include "config/port_files.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "log/log.h"
#include "platform/environment.h"
#include "platform/file_replace.h"
#include "report/error_report.h"

namespace halvane::config {

namespace fs = std::filesystem;

namespace {

base::Status FileError(const std::string& what, const std::string& path, const std::error_code& ec) {
  return base::Status::Error(base::Code::kIo, what + " " + path + ": " + ec.message());
}

void WriteBistroFile(log::Log& log, const std::string& dir, const char* name, int32_t port) {
  base::Status status = WriteFileAtomically(platform::JoinPath(dir, name), std::to_string(port));
  if (!status.ok()) log.Warning({status.text()});
}

}  // namespace

base::Status WriteFileAtomically(const std::string& path, const std::string& content) {
  // A rename would replace a read-only file as readily as any other.
  std::error_code exists_ec;
  if (fs::exists(path, exists_ec)) {
    base::Status writable = platform::CheckWritable(path);
    if (!writable.ok()) return writable;
  }
  fs::path target(path);
  fs::path temp = target;
  temp += ".tmp" + std::to_string(std::random_device()());
  std::error_code ec;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) {
      // The folder is what is missing as a rule; name the file the caller asked for.
      ec = std::error_code(errno, std::generic_category());
      return FileError("open", path, ec);
    }
    out << content;
    out.close();
    if (!out) {
      fs::remove(temp, ec);
      return base::Status::Error(base::Code::kIo, "write " + path + ": cannot write the file");
    }
  }
  fs::permissions(temp,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  ec);
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return FileError("rename", path, ec);
  }
  return base::Status::Ok();
}

void WriteFiles(const Configuration& config, log::Log& log) {
  ConfigValues values = config.Snapshot();
  int32_t shop_holidays =
      values.destination_ports.count("shopHolidays") ? values.destination_ports["shopHolidays"] : 0;

  std::string bistro =
      platform::JoinPath(platform::JoinPath(platform::GetEnvOrEmpty("APPDATA"), "TravelTainment"), "BistroPortal");
  WriteBistroFile(log, bistro, "sabreholidays_port.ini", shop_holidays);
  WriteBistroFile(log, bistro, "brelvikostra_port.ini", values.tcp_port);

  std::string cruise = platform::JoinPath(platform::GetEnvOrEmpty("APPDATA"), "CruiseCompass");
  std::error_code ec;
  if (!cruise.empty()) fs::create_directories(cruise, ec);
  if (ec) {
    base::Status failed = FileError("mkdir", cruise, ec);
    log.Problem(failed, {failed.text()});
  }
  base::Status status =
      WriteFileAtomically(platform::JoinPath(cruise, "brelvikostra_port.ini"), std::to_string(values.tcp_port));
  if (!status.ok()) log.Problem(status, {status.text()});
}

}  // namespace halvane::config
