// Fuzz target: the ini reader and its value syntax.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "config/ini_file.h"

namespace config = halvane::config;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  config::IniFile ini;
  if (config::IniFile::Parse(text, &ini).ok()) {
    for (const char* key : {"listening", "tcpPort", "httpsPort", "shopHolidays", "irisPlus"}) {
      if (auto value = ini.Value("ports", key)) (void)config::ParseIniInt(*value);
    }
    if (auto value = ini.Value("amadeus", "startOnDemand")) (void)config::ParseIniBool(*value);
  }
  // A number that reads back must read back the same from its decimal form.
  if (std::optional<int32_t> n = config::ParseIniInt(text)) {
    if (config::ParseIniInt(std::to_string(*n)) != n) std::abort();
  }
  (void)config::ParseIniBool(text);
  return 0;
}
