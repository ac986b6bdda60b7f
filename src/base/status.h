#pragma once

#include <string>
#include <utility>

namespace halvane::base {

// The kind of failure: what a caller or the reader of an error report acts on.
// Where it failed is in the text and in the report, not here. The name of each
// code is the error's kind in error reports.
enum class Code {
  kOk,
  kInvalidInput,  // data from outside that is malformed or not acceptable: a request, an answer, a file's content
  kUnauthorized,  // missing or wrong credentials or token
  kNetwork,       // a peer not reached, a port not bound, an exchange that failed or answered a failure
  kIo,            // files, processes, the operating system
  kTls,           // a certificate or key to renew or replace
  kVerification,  // a digest, signature or version that does not check out
  kBusy,          // work refused for want of room: a full queue, no thread, shutting down
  kInternal,      // our own means failed: out of memory, a library that would not start
};

// The name of a code, e.g. "invalid_input" for kInvalidInput; "ok" for kOk.
const char* CodeName(Code code);

// The error value that travels back to callers. An ok Status carries nothing;
// an error has a code and a text.
class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(Code code, std::string text) {
    Status s;
    s.code_ = code;
    s.text_ = std::move(text);
    return s;
  }

  // Accessors in the snake_case form Google style allows (`if (!s.ok()) return s;`);
  // ok() could not be Ok(), the factory above.
  bool ok() const { return code_ == Code::kOk; }     // NOLINT(readability-identifier-naming): accessor
  Code code() const { return code_; }                // NOLINT(readability-identifier-naming): accessor
  const std::string& text() const { return text_; }  // NOLINT(readability-identifier-naming): accessor

 private:
  Code code_ = Code::kOk;
  std::string text_;
};

}  // namespace halvane::base
