#include "log/log.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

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

Log::Log(report::Reporter* reporter, std::uint64_t file_limit, Clock now)
    : reporter_(reporter),
      file_limit_(file_limit),
      now_(std::move(now)),
      full_message_(FormatLine("[WARNING] ", {"the log file reached its limit of", std::to_string(file_limit),
                                              "bytes; further lines are left out"})) {}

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
  base::MutexLock lock(&mutex_);
  if (file_ != nullptr) std::fclose(file_);
  file_ = file;
  stdout_ = std::move(copy);
  written_ = 0;
  full_ = false;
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
  base::MutexLock lock(&mutex_);
  WriteEndedMinutes();
  WriteLine(message);
}

void Log::SendFromPeer(std::string_view kind, std::string_view message) {
  base::MutexLock lock(&mutex_);
  if (peer_limit_.Admit(kind, WriteEndedMinutes())) WriteLine(message);
}

void Log::ProblemFromPeer(std::string_view kind, const base::Status& error,
                          std::initializer_list<std::string_view> parts, std::source_location where) {
  {
    base::MutexLock lock(&mutex_);
    if (!peer_limit_.Admit(kind, WriteEndedMinutes())) return;
  }
  Problem(error, parts, where);
}

PeerLimit::TimePoint Log::WriteEndedMinutes() {
  PeerLimit::TimePoint now = now_();
  for (const std::string& summary : peer_limit_.EndMinutes(now)) WriteLine(summary);
  return now;
}

void Log::WriteLine(std::string_view message) {
  std::string stamp = Timestamp();
  // Kept before the file's bound: the status page still shows what goes wrong once the file has stopped.
  if (message.starts_with("[WARNING]")) recent_warnings_.Add(stamp + std::string(message));
  // Standard output is the file's copy and stops with it, so that a
  // standard output redirected to a file is bounded too.
  if (file_ != nullptr && full_) return;
  std::string line = stamp;
  line += message;
  line += '\n';
  if (file_ == nullptr) {
    WriteAll(stderr, line);
    return;
  }
  const std::uint64_t last_line_size = stamp.size() + full_message_.size() + 1;
  if (written_ + line.size() + last_line_size > file_limit_) {
    full_ = true;
    line = stamp + full_message_ + '\n';
    if (written_ + line.size() > file_limit_) return;
  }
  WriteAll(file_, line);
  written_ += line.size();
  stdout_->Write(line);
}

}  // namespace halvane::log
