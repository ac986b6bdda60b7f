#include "log/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>

#include "report/home_dir.h"
#include "report/error_report.h"
#include "platform/environment.h"
#include "platform/local_time.h"
#include "platform/standard_output.h"

namespace halvane::log {

namespace {

std::mutex mutex_;
std::FILE* file_ = nullptr;  // GUARDED_BY(mutex_); null while lines go to standard error only.
// The copy must never hold a logging thread: a reader that stops reading loses lines instead.
std::unique_ptr<platform::StandardOutput> stdout_;  // GUARDED_BY(mutex_); set with file_

// Unbuffered: a line reaches the operating system before send returns.
void writeAll(std::FILE* out, const std::string& data) {
  std::fwrite(data.data(), 1, data.size(), out);
  std::fflush(out);
}

std::string timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local = platform::LocalTime(now);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S ", &local);
  return buffer;
}

}  // namespace

void InitAt(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w+e");
  if (file == nullptr) {
    report::CaptureError(base::Status::Error("io", "open " + path + ": " + std::strerror(errno)));
    return;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  // Everybody may read and write the log, whatever the umask says.
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::permissions(path,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::group_write | fs::perms::others_read | fs::perms::others_write,
                  ignored);
  auto copy = std::make_unique<platform::StandardOutput>();
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = file;
  stdout_ = std::move(copy);
}

void Init() { InitAt(platform::JoinPath(report::HomeDir(), "halvane.log")); }

std::string FormatLine(std::string_view level, std::initializer_list<std::string_view> parts) {
  std::string message(level);
  for (std::string_view part : parts) {
    message += part;
    message += ' ';
  }
  return message;
}

void Info(std::initializer_list<std::string_view> parts) { send(FormatLine("[INFO] ", parts)); }

void Warning(std::initializer_list<std::string_view> parts) { send(FormatLine("[WARNING] ", parts)); }

void send(std::string_view message) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string line = timestamp();
  line += message;
  line += '\n';
  if (file_ == nullptr) {
    writeAll(stderr, line);
    return;
  }
  writeAll(file_, line);
  stdout_->Write(line);
}

}  // namespace halvane::log
