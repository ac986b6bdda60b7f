/*
 * Writes the ports of the record as bare digits into files under APPDATA. WriteFiles takes one
 * Snapshot, so all files show the same state of the record, and a failed write does not keep the
 * next one from being tried.
 */
#include "config/port_files.h"

#include <string>

#include "log/log.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/file_replace.h"
#include "report/error_report.h"

namespace halvane::config {

namespace {

void WriteBistroFile(log::Log& log, const std::string& dir, const char* name, int32_t port) {
  base::Status status = platform::WriteFileAtomically(platform::JoinPath(dir, name), std::to_string(port));
  if (!status.ok()) log.Warning({status.text()});
}

}  // namespace

void WriteFiles(const Configuration& config, log::Log& log) {
  ConfigValues values = config.Snapshot();
  // `values` is a local copy, so operator[] cannot touch the record. If the entry is missing, the
  // file is written with 0.
  int32_t shop_holidays =
      values.destination_ports.count("shopHolidays") ? values.destination_ports["shopHolidays"] : 0;

  std::string bistro =
      platform::JoinPath(platform::JoinPath(platform::GetEnvOrEmpty("APPDATA"), "TravelTainment"), "BistroPortal");
  WriteBistroFile(log, bistro, "sabreholidays_port.ini", shop_holidays);
  WriteBistroFile(log, bistro, "brelvikostra_port.ini", values.tcp_port);

  std::string cruise = platform::JoinPath(platform::GetEnvOrEmpty("APPDATA"), "CruiseCompass");
  // The write below is tried even when this fails, so one blocked folder logs two problems.
  if (base::Status made = platform::CreateDirectories(cruise); !made.ok()) log.Problem(made, {made.text()});
  base::Status status = platform::WriteFileAtomically(platform::JoinPath(cruise, "brelvikostra_port.ini"),
                                                      std::to_string(values.tcp_port));
  if (!status.ok()) log.Problem(status, {status.text()});
}

}  // namespace halvane::config
