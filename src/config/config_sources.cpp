#include "config/config_sources.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "base/ascii.h"
#include "config/port_files.h"
#include "log/log.h"
#include "net/http_client.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "report/error_report.h"
#include "report/home_dir.h"

namespace halvane::config {

namespace {

using nlohmann::json;

// The member for a field key: the exact one, else the last that matches
// without regard to case; nullptr when there is none.
const json* FindMember(const json& object, const std::string& key) {
  if (auto exact = object.find(key); exact != object.end()) return &*exact;
  const json* found = nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (base::EqualsIgnoringAsciiCase(it.key(), key)) found = &it.value();
  }
  return found;
}

base::Status WrongType(const std::string& key, const char* want) {
  return base::Status::Error(base::Code::kInvalidInput, "default configuration: \"" + key + "\" is not " + want);
}

// The parser stores non-negative integers as unsigned and negative ones as signed, so each kind
// has its own range check. 4294967296 is above 2147483647 and fails; 1.5 is a floating-point
// number and fails at the first line.
bool IsInt32(const json& value) {
  if (!value.is_number_integer()) return false;
  if (value.is_number_unsigned())
    return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  int64_t n = value.get<int64_t>();
  return n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max();
}

// Decoders of one member each; a null member leaves the field alone.
base::Status DecodeText(const json& value, const std::string& key, std::string* field) {
  if (value.is_null()) return base::Status::Ok();
  if (!value.is_string()) return WrongType(key, "a text");
  *field = value.get<std::string>();
  return base::Status::Ok();
}

base::Status DecodeInt(const json& value, const std::string& key, int32_t* field) {
  if (value.is_null()) return base::Status::Ok();
  if (!IsInt32(value)) return WrongType(key, "a 32-bit integer");
  *field = static_cast<int32_t>(value.get<int64_t>());
  return base::Status::Ok();
}

base::Status DecodeBool(const json& value, const std::string& key, bool* field) {
  if (value.is_null()) return base::Status::Ok();
  if (!value.is_boolean()) return WrongType(key, "a boolean");
  *field = value.get<bool>();
  return base::Status::Ok();
}

// Merges into the map, so ports the document does not name keep their values. {"irisPlus": "x",
// "shopHolidays": 2} sets shopHolidays to 2, leaves irisPlus alone and returns an error naming
// "destinationPorts.irisPlus".
base::Status DecodePorts(const json& value, const std::string& key, std::map<std::string, int32_t>* ports) {
  if (value.is_null()) return base::Status::Ok();
  if (!value.is_object()) return WrongType(key, "an object");
  base::Status first;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.value().is_null()) continue;
    if (!IsInt32(it.value())) {
      if (first.ok()) first = WrongType(key + "." + it.key(), "a 32-bit integer");
      continue;
    }
    (*ports)[it.key()] = static_cast<int32_t>(it.value().get<int64_t>());
  }
  return first;
}

void ReportUpdateFailure(log::Log& log, const base::Status& status) {
  log.Problem(status, {"[UPDATE] ", status.text()});
}

}  // namespace

base::Status DecodeDefaultConfig(std::string_view body, ConfigValues* values) {
  json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded())
    return base::Status::Error(base::Code::kInvalidInput, "default configuration: answer is not valid JSON");
  if (!doc.is_object())
    return base::Status::Error(base::Code::kInvalidInput, "default configuration: answer is not a JSON object");
  ConfigValues decoded = *values;
  base::Status first;
  auto keep = [&first](base::Status s) {
    if (!s.ok() && first.ok()) first = s;
  };
  // In the record's declaration order.
  if (const json* m = FindMember(doc, "version")) keep(DecodeText(*m, "version", &decoded.version));
  if (const json* m = FindMember(doc, "tcpPort")) keep(DecodeInt(*m, "tcpPort", &decoded.tcp_port));
  if (const json* m = FindMember(doc, "httpsPort")) keep(DecodeInt(*m, "httpsPort", &decoded.https_port));
  if (const json* m = FindMember(doc, "destinationPorts")) {
    keep(DecodePorts(*m, "destinationPorts", &decoded.destination_ports));
  }
  if (const json* m = FindMember(doc, "token")) keep(DecodeText(*m, "token", &decoded.token));
  if (const json* m = FindMember(doc, "startAmadeusOnDemand")) {
    keep(DecodeBool(*m, "startAmadeusOnDemand", &decoded.start_amadeus_on_demand));
  }
  *values = std::move(decoded);
  return first;
}

void ApplyIni(const IniFile& ini, ConfigValues* values) {
  if (auto v = ini.Value("amadeus", "startOnDemand")) {
    if (auto b = ParseIniBool(*v)) values->start_amadeus_on_demand = *b;
  }
  // Presence alone counts: "listening=0" enables the two port keys just as well. The destination
  // ports further down do not depend on it.
  bool listening = ini.Has("ports", "listening");
  if (auto v = ini.Value("ports", "tcpPort"); v && listening) {
    if (auto n = ParseIniInt(*v)) values->tcp_port = *n;
  }
  if (auto v = ini.Value("ports", "httpsPort"); v && listening) {
    if (auto n = ParseIniInt(*v)) values->https_port = *n;
  }
  if (auto v = ini.Value("ports", "shopHolidays")) {
    if (auto n = ParseIniInt(*v)) values->destination_ports["shopHolidays"] = *n;
  }
  if (auto v = ini.Value("ports", "irisPlus")) {
    if (auto n = ParseIniInt(*v)) values->destination_ports["irisPlus"] = *n;
  }
}

void Configuration::LoadDefaultConfig(const net::HttpClient& http, log::Log& log) {
  net::HttpRequest request;
  request.url = GetDefaultConfigUrl();
  net::HttpResponse response;
  base::Status status = http.Fetch(request, &response);
  if (status.ok()) {
    Update([&](ConfigValues& values) { status = DecodeDefaultConfig(response.body, &values); });
  }
  if (!status.ok()) ReportUpdateFailure(log, status);
  central_load_.Set({std::chrono::system_clock::now(), status.ok() ? "" : status.text()});

  std::string text;
  IniFile ini;
  if (platform::ReadFile(ini_path_, &text).ok() && IniFile::Parse(text, &ini).ok()) {
    Update([&](ConfigValues& values) { ApplyIni(ini, &values); });
  }

  WriteFiles(*this, log);
}

}  // namespace halvane::config
