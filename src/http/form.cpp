#include "http/form.h"

#include <limits>
#include <string>

#include "base/ascii.h"

namespace halvane::http {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The media type of a Content-Type value, without parameters, lower-cased.
std::string MediaType(std::string_view value) {
  value = value.substr(0, value.find(';'));
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  return base::AsciiLowered(value);
}

bool CarriesForm(const std::string& method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

}  // namespace

bool PercentDecode(std::string_view text, bool plus_as_blank, std::string* out) {
  out->clear();
  out->reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return false;
      int high = HexValue(text[i + 1]);
      int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      out->push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else if (c == '+' && plus_as_blank) {
      out->push_back(' ');
    } else {
      out->push_back(c);
    }
  }
  return true;
}

namespace {

base::Status TooManyPairs() {
  return base::Status::Error(base::Code::kInvalidInput,
                             "more than " + std::to_string(kMaxFormPairs) + " form values");
}

// ParseQuery that stops, returning false, once `pairs` would hold more than
// `max_pairs`; the first broken escape goes to `first_error`.
bool ParseBoundedQuery(std::string_view text, size_t max_pairs, Pairs* pairs, base::Status* first_error) {
  while (!text.empty()) {
    size_t end = text.find('&');
    std::string_view item = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (item.empty()) continue;
    if (pairs->size() >= max_pairs) return false;
    size_t equals = item.find('=');
    std::string_view raw_key = item.substr(0, equals);
    std::string_view raw_value = equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    std::string key, value;
    if (!PercentDecode(raw_key, true, &key) || !PercentDecode(raw_value, true, &value)) {
      if (first_error->ok())
        *first_error =
            base::Status::Error(base::Code::kInvalidInput, "invalid escape in \"" + std::string(item) + "\"");
      continue;
    }
    pairs->emplace_back(std::move(key), std::move(value));
  }
  return true;
}

}  // namespace

base::Status ParseQuery(std::string_view text, Pairs* pairs) {
  base::Status first_error;
  ParseBoundedQuery(text, std::numeric_limits<size_t>::max(), pairs, &first_error);
  return first_error;
}

void ParseTarget(Request* request) {
  std::string_view target = request->target;
  // Absolute form ("https://host/path?query"): only path and query count.
  if (target.starts_with("http://") || target.starts_with("https://")) {
    size_t authority = target.find("//") + 2;
    size_t path_start = target.find_first_of("/?", authority);
    target = path_start == std::string_view::npos ? std::string_view() : target.substr(path_start);
  }
  size_t question = target.find('?');
  std::string_view raw_path = target.substr(0, question);
  std::string_view raw_query =
      question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
  if (!PercentDecode(raw_path, false, &request->path)) request->path = std::string(raw_path);

  request->query.clear();
  // The target is bounded by the header's limit, so its query is too.
  (void)ParseQuery(raw_query, &request->query);
}

base::Status ParseForm(Request* request) {
  request->form.clear();
  if (request->query.size() > kMaxFormPairs) return TooManyPairs();
  base::Status ignored;
  if (CarriesForm(request->method) &&
      MediaType(request->Header("Content-Type").value_or("")) == "application/x-www-form-urlencoded" &&
      !ParseBoundedQuery(request->body, kMaxFormPairs - request->query.size(), &request->form, &ignored)) {
    request->form.clear();
    return TooManyPairs();
  }
  request->form.insert(request->form.end(), request->query.begin(), request->query.end());
  return base::Status::Ok();
}

base::Status ParseRequest(Request* request) {
  ParseTarget(request);
  return ParseForm(request);
}

}  // namespace halvane::http
