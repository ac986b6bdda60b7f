#include "update/update_response.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

namespace halvane::update {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kField = "UpdateBinary";

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Reads the top-level object event by event: a value nested below it is
// passed over, so only the first value of the body has to be JSON.
class Reader : public Json::json_sax_t {
 public:
  bool null() override { return Value("null", std::nullopt); }
  bool boolean(bool) override { return Value("boolean", std::nullopt); }
  bool number_integer(Json::number_integer_t) override { return Value("number", std::nullopt); }
  bool number_unsigned(Json::number_unsigned_t) override { return Value("number", std::nullopt); }
  bool number_float(Json::number_float_t, const std::string&) override { return Value("number", std::nullopt); }
  bool string(std::string& text) override { return Value("string", text); }
  bool binary(Json::binary_t&) override { return Value("binary", std::nullopt); }

  bool start_object(std::size_t) override { return Open("object"); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open("array"); }
  bool end_array() override { return Close(); }

  bool key(std::string& name) override {
    if (depth_ == 1) key_ = name;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    error_ = error.what();
    return false;
  }

  const std::string& Error() const { return error_; }
  std::string Binary() const { return exact_.value_or(folded_.value_or("")); }

 private:
  // Called for every value; `text` holds the value of a string.
  bool Value(const char* kind, const std::optional<std::string>& text) {
    if (depth_ == 0) return Fail(std::string("cannot read a JSON ") + kind + " as UpdateResponse");
    if (depth_ > 1 || !EqualsIgnoringCase(key_, kField)) return true;
    if (std::string_view(kind) == "null") return true;
    if (!text) return Fail(std::string("cannot read a JSON ") + kind + " as UpdateResponse.UpdateBinary");
    (key_ == kField ? exact_ : folded_) = *text;
    return true;
  }
  bool Open(const char* kind) {
    if (depth_ != 0 || std::string_view(kind) != "object") {
      if (!Value(kind, std::nullopt)) return false;
    }
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }
  bool Fail(std::string text) {
    error_ = std::move(text);
    return false;
  }

  int depth_ = 0;
  std::string key_;  // the last key of the top-level object
  std::optional<std::string> exact_;
  std::optional<std::string> folded_;
  std::string error_;
};

}  // namespace

base::Status ReadUpdateResponse(std::string_view body, UpdateResponse* response) {
  Reader reader;
  // Not strict: the end of the input is not checked after the first value.
  if (!Json::sax_parse(body, &reader, Json::input_format_t::json, false)) {
    return base::Status::Error(base::Code::kInvalidInput, reader.Error());
  }
  response->update_binary = reader.Binary();
  return base::Status::Ok();
}

}  // namespace halvane::update
