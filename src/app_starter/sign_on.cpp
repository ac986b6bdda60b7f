#include "app_starter/sign_on.h"

#include <nlohmann/json.hpp>

#include <set>

#include "base/ascii.h"
#include "config/configuration.h"
#include "net/http_client.h"

namespace halvane::app_starter {

namespace {

using Json = nlohmann::json;

// Follows the events of the first value only: members of the answer object
// are matched to fields, anything nested below an unknown key is skipped.
class AnswerReader : public Json::json_sax_t {
 public:
  explicit AnswerReader(const std::vector<ParamField>& fields) : fields_(fields) {}

  const std::string& Error() const { return error_; }

  // A null leaves a field as it is; a null answer reads as an object without members.
  bool null() override { return true; }
  bool boolean(bool) override { return Scalar("a boolean"); }
  bool number_integer(number_integer_t) override { return Scalar("a number"); }
  bool number_unsigned(number_unsigned_t) override { return Scalar("a number"); }
  bool number_float(number_float_t, const string_t&) override { return Scalar("a number"); }
  bool binary(binary_t&) override { return Scalar("binary data"); }
  bool string(string_t& value) override {
    if (depth_ == 0) return WrongKind("a text");
    if (depth_ == 1 && target_ != nullptr) {
      // A value under the exact key wins over values under keys that differ only in case.
      bool exact = target_key_ == key_;
      if (exact) exact_.insert(target_);
      if (exact || exact_.count(target_) == 0) *target_ = value;
    }
    return true;
  }

  bool start_object(std::size_t) override {
    if (depth_ == 1 && target_ != nullptr) return WrongKind("an object");
    ++depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ <= 1 && (depth_ == 0 || target_ != nullptr)) return WrongKind("an array");
    ++depth_;
    return true;
  }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  bool key(string_t& name) override {
    if (depth_ == 1) {
      key_ = name;
      target_ = FindField(name, &target_key_);
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    return false;
  }

 private:
  std::string* FindField(const std::string& name, std::string_view* field_key) const {
    for (const ParamField& f : fields_) {
      if (f.key == name) {
        *field_key = f.key;
        return f.value;
      }
    }
    for (const ParamField& f : fields_) {
      if (base::EqualsIgnoringAsciiCase(f.key, name)) {
        *field_key = f.key;
        return f.value;
      }
    }
    return nullptr;
  }

  // A value that is neither text nor null: wrong for the answer itself and for a field.
  bool Scalar(const char* kind) {
    if (depth_ == 0 || (depth_ == 1 && target_ != nullptr)) return WrongKind(kind);
    return true;
  }

  bool Close() {
    --depth_;
    return true;
  }

  bool WrongKind(const char* kind) {
    if (depth_ == 0) {
      error_ = std::string("sign-on answer is ") + kind + ", not an object";
    } else {
      error_ = "sign-on answer: \"" + key_ + "\" holds " + kind + ", not a text";
    }
    return false;
  }

  const std::vector<ParamField>& fields_;
  int depth_ = 0;
  std::string key_;                // the current key of the answer object
  std::string* target_ = nullptr;  // its field, or null for an unknown key
  std::string_view target_key_;    // the key of that field
  std::set<std::string*> exact_;   // fields filled under their exact key
  std::string error_;
};

}  // namespace

base::Status ReadSignOnAnswer(std::string_view body, const std::vector<ParamField>& fields) {
  AnswerReader reader(fields);
  if (!Json::sax_parse(body, &reader, Json::input_format_t::json, /*strict=*/false)) {
    return base::Status::Error(base::Code::kInvalidInput, reader.Error());
  }
  return base::Status::Ok();
}

base::Status FetchSignOnParams(const config::Services& services, const std::string& identifier,
                               const std::string& token, const std::vector<ParamField>& fields) {
  net::HttpRequest request;
  request.url = services.configuration.GetWebstartTokenUrl(identifier, token);
  net::HttpResponse response;
  if (base::Status s = services.http.Fetch(request, &response); !s.ok()) return s;
  return ReadSignOnAnswer(response.body, fields);
}

}  // namespace halvane::app_starter
