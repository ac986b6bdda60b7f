#include "base/status.h"

namespace halvane::base {

const char* CodeName(Code code) {
  switch (code) {
    case Code::kOk:
      return "ok";
    case Code::kAppStarter:
      return "app-starter";
    case Code::kAuth:
      return "auth";
    case Code::kBistro:
      return "bistro";
    case Code::kChecksum:
      return "checksum";
    case Code::kChunk:
      return "chunk";
    case Code::kForm:
      return "form";
    case Code::kHosts:
      return "hosts";
    case Code::kHttp:
      return "http";
    case Code::kIni:
      return "ini";
    case Code::kIo:
      return "io";
    case Code::kJson:
      return "json";
    case Code::kListen:
      return "listen";
    case Code::kMd5:
      return "md5";
    case Code::kNet:
      return "net";
    case Code::kOs:
      return "os";
    case Code::kParse:
      return "parse";
    case Code::kPe:
      return "pe";
    case Code::kPool:
      return "pool";
    case Code::kProcess:
      return "process";
    case Code::kRequest:
      return "request";
    case Code::kSettings:
      return "settings";
    case Code::kTcp:
      return "tcp";
    case Code::kTls:
      return "tls";
    case Code::kUpdate:
      return "update";
    case Code::kUser:
      return "user";
    case Code::kWebSocket:
      return "websocket";
  }
  return "unknown";
}

}  // namespace halvane::base
