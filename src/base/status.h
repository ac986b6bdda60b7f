#pragma once

#include <string>
#include <utility>

namespace halvane::base {

// What failed. The name of each code is the error's kind in error reports.
enum class Code {
  kOk,
  kAppStarter,
  kAuth,
  kBistro,
  kChecksum,
  kChunk,
  kForm,
  kHosts,
  kHttp,
  kIni,
  kIo,
  kJson,
  kListen,
  kMd5,
  kNet,
  kOs,
  kParse,
  kPe,
  kPool,
  kProcess,
  kRequest,
  kSettings,
  kTcp,
  kTls,
  kUpdate,
  kUser,
  kWebSocket,
};

// The name of a code, e.g. "io" for kIo; "ok" for kOk.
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
