#include "telephony/client.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <utility>

#include "base/json_escape.h"

namespace halvane::telephony {

namespace {

using nlohmann::json;

// Applies to the settings request and to each exchange with the box.
constexpr std::chrono::milliseconds kTimeout{5000};
constexpr char kConfigPath[] = "/tamsa/phone-system/api/organisation_configuration/";

// Parses only to learn why a body is no JSON; the DOM parser drops the reason.
class ErrorRecorder : public nlohmann::json_sax<json> {
 public:
  // These handlers return true to keep the parser going until it meets the error; parse_error
  // returns false to stop it.
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    text_ = error.what();
    // "[json.exception.parse_error.101] parse error at ..." reads better without the library's tag.
    size_t tag_end = text_.find("] ");
    // The prefix check keeps a text without the tag whole, even if "] " occurs somewhere inside
    // it.
    if (text_.rfind("[json.exception.", 0) == 0 && tag_end != std::string::npos) text_.erase(0, tag_end + 2);
    return false;
  }

  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Runs a second parse over a body that json::parse has already refused. Both must use the same
// rules, here no text after the value and no comments, or this pass could succeed and return an
// empty reason.
std::string ParseErrorText(const std::string& body) {
  ErrorRecorder recorder;
  json::sax_parse(body, &recorder, nlohmann::detail::input_format_t::json, true, false);
  return recorder.Text();
}

base::Status DecodeError(const std::string& text) { return base::Status::Error(base::Code::kInvalidInput, text); }

}  // namespace

FritzboxConfig DefaultFritzboxConfig(const std::string& fritzbox_host) {
  FritzboxConfig config;
  config.host = fritzbox_host;
  config.port = "49000";
  config.monitor_port = "1012";
  return config;
}

// Lays the known fields of a JSON object over `config`: a missing or null field keeps its value,
// while an empty string replaces it. Fields are handled in table order and written at once, so an
// error leaves the earlier ones changed. With {"fb_port":"1","fb_monitor_port":7} the port is set
// before the number 7 is refused.
base::Status DecodeFritzboxConfig(const std::string& body, FritzboxConfig* config) {
  // The last argument turns exceptions off; a syntax error then gives a discarded value.
  json doc = json::parse(body, nullptr, false);
  if (doc.is_discarded()) return DecodeError(ParseErrorText(body));
  if (!doc.is_object()) return DecodeError(std::string("cannot decode ") + doc.type_name() + " into the settings");
  const std::pair<const char*, std::string FritzboxConfig::*> fields[] = {
      {"fb_login", &FritzboxConfig::login},
      {"fb_password", &FritzboxConfig::password},
      {"fb_host", &FritzboxConfig::host},
      {"fb_port", &FritzboxConfig::port},
      {"fb_monitor_port", &FritzboxConfig::monitor_port},
  };
  for (const auto& [key, field] : fields) {
    auto found = doc.find(key);
    if (found == doc.end() || found->is_null()) continue;
    if (!found->is_string()) {
      return DecodeError(std::string("cannot decode ") + found->type_name() + " into the text field " + key);
    }
    config->*field = found->get<std::string>();
  }
  return base::Status::Ok();
}

// Leaves out the password and the token, and that must stay so for any field added to the table.
// Empty values are skipped, and ordered_json keeps the order of the table.
std::string LoggableJson(const FritzboxConfig& config) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  const std::pair<const char*, const std::string*> fields[] = {
      {"fb_login", &config.login},
      {"fb_host", &config.host},
      {"fb_port", &config.port},
      {"fb_monitor_port", &config.monitor_port},
  };
  for (const auto& [key, value] : fields) {
    if (!value->empty()) doc[key] = *value;
  }
  // With the replace handler, invalid UTF-8 in a setting becomes U+FFFD; the default handler would
  // throw.
  return base::EscapeHtmlCharacters(doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

base::Status FetchFritzboxConfig(const config::Services& services, const std::string& token,
                                 FritzboxConfig* config) {
  net::HttpRequest request;
  request.url = "https://" + services.settings.api_host + kConfigPath;
  request.headers.emplace_back("X-API-SECRET", token);
  request.timeout = kTimeout;
  net::HttpResponse response;
  base::Status fetched = services.http.Fetch(request, &response);
  if (!fetched.ok()) {
    return base::Status::Error(base::Code::kNetwork, "Error getting fritz box config from api: " + fetched.text());
  }

  FritzboxConfig decoded = DefaultFritzboxConfig(services.settings.fritzbox_host);
  base::Status status = DecodeFritzboxConfig(response.body, &decoded);
  if (!status.ok()) {
    if (response.body.find("Invalid access key") != std::string::npos) {
      return base::Status::Error(base::Code::kUnauthorized, "invalid access key");
    }
    return DecodeError("error decoding fritz box config from api: " + status.text());
  }
  decoded.token = token;
  *config = std::move(decoded);
  return base::Status::Ok();
}

TelephonyClient::TelephonyClient(const net::HttpClient& http, std::string login, std::string password,
                                 std::string url)
    : http_(http), login_(std::move(login)), password_(std::move(password)), url_(std::move(url)) {}

TelephonyClient::TelephonyClient(const net::HttpClient& http, const FritzboxConfig& config)
    : TelephonyClient(http, config.login, config.password, "http://" + config.host + ":" + config.port) {}

base::Status TelephonyClient::GetRequest(const std::string& control_path, const std::string& action,
                                         const std::string& body, net::HttpRequest* request) const {
  std::string url = url_ + "/" + control_path;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed) return base::Status::Error(base::Code::kInternal, "cannot build the request: out of memory");
  CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
  if (code != CURLUE_OK) {
    return base::Status::Error(base::Code::kInvalidInput,
                               "cannot build the request for " + url + ": " + curl_url_strerror(code));
  }
  net::HttpRequest built;
  built.method = "POST";
  built.url = std::move(url);
  built.headers = {{"Content-Type", "text/xml; charset=\"utf-8\""}, {"Soapaction", action}};
  built.body = body;
  *request = std::move(built);
  return base::Status::Ok();
}

base::Status TelephonyClient::Send(net::HttpRequest request, net::HttpResponse* response) const {
  request.digest_login = std::make_pair(login_, password_);
  request.timeout = kTimeout;
  return http_.Fetch(request, response);
}

}  // namespace halvane::telephony
