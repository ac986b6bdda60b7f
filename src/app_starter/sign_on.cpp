#include "app_starter/sign_on.h"

#include <nlohmann/json.hpp>

#include <set>

#include "config/configuration.h"
#include "net/http_client.h"

namespace halvane::app_starter {

namespace {

using json = nlohmann::json;

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Follows the events of the first value only: members of the answer object
// are matched to fields, anything nested below an unknown key is skipped.
class AnswerReader : public json::json_sax_t {
 public:
  explicit AnswerReader(const std::vector<ParamField>& fields) : fields_(fields) {}

  const std::string& error() const { return error_; }

  // A null leaves a field as it is; a null answer reads as an object without members.
  bool null() override { return true; }
  bool boolean(bool) override { return scalar("a boolean"); }
  bool number_integer(number_integer_t) override { return scalar("a number"); }
  bool number_unsigned(number_unsigned_t) override { return scalar("a number"); }
  bool number_float(number_float_t, const string_t&) override { return scalar("a number"); }
  bool binary(binary_t&) override { return scalar("binary data"); }
  bool string(string_t& value) override {
    if (depth_ == 0) return wrongKind("a text");
    if (depth_ == 1 && target_ != nullptr) {
      // A value under the exact key wins over values under keys that differ only in case.
      bool exact = target_key_ == key_;
      if (exact) exact_.insert(target_);
      if (exact || exact_.count(target_) == 0) *target_ = value;
    }
    return true;
  }

  bool start_object(std::size_t) override {
    if (depth_ == 1 && target_ != nullptr) return wrongKind("an object");
    ++depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ <= 1 && (depth_ == 0 || target_ != nullptr)) return wrongKind("an array");
    ++depth_;
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (depth_ == 1) {
      key_ = name;
      target_ = findField(name, &target_key_);
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error_ = e.what();
    return false;
  }

 private:
  std::string* findField(const std::string& name, std::string_view* field_key) const {
    for (const ParamField& f : fields_) {
      if (f.key == name) {
        *field_key = f.key;
        return f.value;
      }
    }
    for (const ParamField& f : fields_) {
      if (equalFold(f.key, name)) {
        *field_key = f.key;
        return f.value;
      }
    }
    return nullptr;
  }

  // A value that is neither text nor null: wrong for the answer itself and for a field.
  bool scalar(const char* kind) {
    if (depth_ == 0 || (depth_ == 1 && target_ != nullptr)) return wrongKind(kind);
    return true;
  }

  bool close() {
    --depth_;
    return true;
  }

  bool wrongKind(const char* kind) {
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

base::Status readSignOnAnswer(std::string_view body, const std::vector<ParamField>& fields) {
  AnswerReader reader(fields);
  if (!json::sax_parse(body, &reader, json::input_format_t::json, /*strict=*/false)) {
    return base::Status::Error(base::Code::kJson, reader.error());
  }
  return base::Status::Ok();
}

base::Status fetchSignOnParams(const std::string& identifier, const std::string& token,
                                 const std::vector<ParamField>& fields) {
  net::HttpRequest request;
  request.url = config::Config().GetWebstartTokenUrl(identifier, token);
  net::HttpResponse response;
  if (base::Status s = net::Fetch(request, &response); !s.ok()) return s;
  return readSignOnAnswer(response.body, fields);
}

}  // namespace halvane::app_starter
