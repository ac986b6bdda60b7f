#include "report/sentry_envelope.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <regex>

namespace halvane::report {

std::optional<Dsn> ParseDsn(const std::string& text) {
  static const std::regex kForm(R"(^(https?)://([0-9a-fA-F]{32}):([0-9a-fA-F]{32})@([^/@]+)/([0-9]+)$)");
  std::smatch m;
  if (!std::regex_match(text, m, kForm)) return std::nullopt;
  Dsn dsn;
  dsn.envelope_url = m[1].str() + "://" + m[4].str() + "/api/" + m[5].str() + "/envelope/";
  dsn.public_key = m[2];
  dsn.secret_key = m[3];
  return dsn;
}

std::string MakeEnvelope(const Event& event, const std::string& event_id, double unix_time) {
  using nlohmann::json;
  json payload = {
      {"event_id", event_id},
      {"timestamp", unix_time},
      {"platform", "native"},
      {"level", event.is_error ? "error" : "info"},
      {"release", std::string("halvane@") + HALVANE_VERSION},
  };
  json frame = {{"filename", event.file}, {"lineno", event.line}, {"function", event.function}};
  if (event.is_error) {
    payload["exception"] = {{"values", json::array({{{"type", event.kind},
                                                     {"value", event.text},
                                                     {"stacktrace", {{"frames", json::array({frame})}}}}})}};
  } else {
    payload["message"] = {{"formatted", event.text}};
    payload["culprit"] = event.function;
    payload["extra"] = {{"location", frame}};
  }
  // Invalid UTF-8 in a text is replaced instead of failing the report.
  std::string body = payload.dump(-1, ' ', false, json::error_handler_t::replace);
  json header = {{"event_id", event_id}};
  json item = {{"type", "event"}, {"length", body.size()}};
  return header.dump() + "\n" + item.dump() + "\n" + body + "\n";
}

std::string AuthHeader(const Dsn& dsn) {
  return "Sentry sentry_version=7, sentry_client=halvane/" HALVANE_VERSION ", sentry_key=" + dsn.public_key +
         ", sentry_secret=" + dsn.secret_key;
}

}  // namespace halvane::report
