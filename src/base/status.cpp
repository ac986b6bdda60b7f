#include "base/status.h"

namespace halvane::base {

const char* CodeName(Code code) {
  switch (code) {
    case Code::kOk:
      return "ok";
    case Code::kInvalidInput:
      return "invalid_input";
    case Code::kUnauthorized:
      return "unauthorized";
    case Code::kNetwork:
      return "network";
    case Code::kIo:
      return "io";
    case Code::kTls:
      return "tls";
    case Code::kVerification:
      return "verification";
    case Code::kBusy:
      return "busy";
    case Code::kInternal:
      return "internal";
  }
  return "unknown";
}

}  // namespace halvane::base
