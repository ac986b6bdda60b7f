#include "platform/standard_output.h"

#include <windows.h>

#include <io.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/mutex.h"

namespace halvane::platform {

namespace {

// What waits for a slow reader; more is dropped. Lines are small, a burst of
// them fits.
constexpr size_t kQueueLimit = 64 * 1024;
// At the end, what is queued gets this long to go out before the write is cancelled.
constexpr auto kFlushGrace = std::chrono::milliseconds(200);

bool WriteAll(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) return false;
    text.remove_prefix(written);
  }
  return true;
}

}  // namespace

// Windows cannot write an inherited pipe or console without blocking (a
// console blocks while text is selected in it), so a writer thread takes
// those writes from a queue; a file on disk is written directly.
class StandardOutput::Stream {
 public:
  explicit Stream(int fd);
  ~Stream();
  void Write(std::string_view text);

 private:
  void Run();
  // Waits until the writer has ended or `deadline` has passed; true when it has ended.
  bool WaitDone(std::chrono::steady_clock::time_point deadline) REQUIRES(mutex_);

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  base::Mutex mutex_;
  base::CondVar wake_;
  std::string pending_ GUARDED_BY(mutex_);
  bool stopping_ GUARDED_BY(mutex_) = false;
  bool done_ GUARDED_BY(mutex_) = false;
  HANDLE writer_handle_ GUARDED_BY(mutex_) = nullptr;  // the writer's own, to cancel its write
  std::thread writer_;
};

StandardOutput::StandardOutput(int fd) : stream_(std::make_unique<Stream>(fd)) {}

StandardOutput::~StandardOutput() = default;

void StandardOutput::Write(std::string_view text) { stream_->Write(text); }

StandardOutput::Stream::Stream(int fd) {
  // -1 or -2: no stream behind the descriptor, as for a program without a console.
  intptr_t os_handle = _get_osfhandle(fd);
  if (os_handle == -1 || os_handle == -2) return;
  handle_ = reinterpret_cast<HANDLE>(os_handle);
  if (GetFileType(handle_) != FILE_TYPE_DISK) writer_ = std::thread([this] { Run(); });
}

StandardOutput::Stream::~Stream() {
  if (!writer_.joinable()) return;
  {
    base::MutexLock lock(&mutex_);
    stopping_ = true;
    wake_.SignalAll();
    if (!WaitDone(std::chrono::steady_clock::now() + kFlushGrace)) {
      // A reader that does not read holds the write: cancel it until the
      // writer has seen the end (a cancel may come before its next write).
      while (!done_) {
        if (writer_handle_ != nullptr) CancelSynchronousIo(writer_handle_);
        WaitDone(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
      }
    }
  }
  writer_.join();
  if (writer_handle_ != nullptr) CloseHandle(writer_handle_);
}

void StandardOutput::Stream::Write(std::string_view text) {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  if (!writer_.joinable()) {
    WriteAll(handle_, text);
    return;
  }
  base::MutexLock lock(&mutex_);
  // A text that does not fit is dropped whole, so that no line arrives cut.
  if (pending_.size() + text.size() > kQueueLimit) return;
  pending_.append(text);
  wake_.SignalAll();
}

void StandardOutput::Stream::Run() {
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  base::MutexLock lock(&mutex_);
  writer_handle_ = self;
  std::string chunk;
  for (;;) {
    while (!stopping_ && pending_.empty()) wake_.Wait(&mutex_);
    if (pending_.empty()) break;
    chunk.swap(pending_);
    pending_.clear();
    lock.Unlock();
    bool written = WriteAll(handle_, chunk);
    lock.Lock();
    // A cancelled write at the end: what is left is not waited for.
    if (!written && stopping_) break;
  }
  done_ = true;
  wake_.SignalAll();
}

bool StandardOutput::Stream::WaitDone(std::chrono::steady_clock::time_point deadline) {
  while (!done_) {
    if (!wake_.WaitUntil(&mutex_, deadline)) break;
  }
  return done_;
}

}  // namespace halvane::platform
