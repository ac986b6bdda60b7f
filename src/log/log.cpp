#include "log/log.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/file_status.h"
#include "platform/local_time.h"
#include "platform/standard_output.h"
#include "report/error_report.h"

namespace halvane::log {

namespace {

// Unbuffered: a line reaches the operating system before Send returns.
void WriteAll(std::FILE* out, const std::string& data) {
  std::fwrite(data.data(), 1, data.size(), out);
  std::fflush(out);
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local = platform::LocalTime(now);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S ", &local);
  return buffer;
}

}  // namespace

Log::Log(report::Reporter* reporter) : reporter_(reporter) {}

Log::~Log() {
  if (file_ != nullptr) std::fclose(file_);
}

void Log::Open(const std::string& path) {
  platform::File opened;
  if (base::Status status = platform::OpenFile(path, "w+", &opened); !status.ok()) {
    if (reporter_ != nullptr) reporter_->CaptureError(status);
    return;
  }
  std::FILE* file = opened.release();
  std::setvbuf(file, nullptr, _IONBF, 0);
  // Everybody may read and write the log, whatever the umask says.
  static_cast<void>(platform::MakeWritableByAll(path));
  auto copy = std::make_unique<platform::StandardOutput>();
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = file;
  stdout_ = std::move(copy);
}

std::string FormatLine(std::string_view level, std::initializer_list<std::string_view> parts) {
  std::string message(level);
  for (std::string_view part : parts) {
    message += part;
    message += ' ';
  }
  return message;
}

void Log::Info(std::initializer_list<std::string_view> parts) { Send(FormatLine("[INFO] ", parts)); }

void Log::Warning(std::initializer_list<std::string_view> parts) { Send(FormatLine("[WARNING] ", parts)); }

void Log::Problem(const base::Status& error, std::initializer_list<std::string_view> parts,
                  std::source_location where) {
  if (reporter_ != nullptr) reporter_->CaptureError(error, where);
  Warning(parts);
}

void Log::Send(std::string_view message) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string line = Timestamp();
  line += message;
  line += '\n';
  if (file_ == nullptr) {
    WriteAll(stderr, line);
    return;
  }
  WriteAll(file_, line);
  stdout_->Write(line);
}

}  // namespace halvane::log
