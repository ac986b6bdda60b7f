#include "server/response_bytes.h"

#include <array>
#include <cstring>
// Boost's string_view, which status.hpp brings, uses std::ostream without including it.
#include <ostream>

#include <boost/beast/http/status.hpp>

#include "base/ascii.h"
#include "server/sniff.h"

namespace halvane::server {

namespace {

// Each byte as a header name is written: upper-case at the start of a word,
// lower-case inside one, and a line break as a space. Looked up, not worked
// out, because every answer writes a few hundred of them.
struct NameCase {
  std::array<char, 256> word_start{};
  std::array<char, 256> inside{};
};

constexpr NameCase kNameCase = [] {
  NameCase name_case;
  for (size_t i = 0; i < 256; ++i) {
    char c = static_cast<char>(i);
    if (c == '\r' || c == '\n') c = ' ';
    name_case.word_start[i] = base::AsciiUpper(c);
    name_case.inside[i] = base::AsciiLower(c);
  }
  return name_case;
}();

// Writes "Name: value\r\n" into room made at once. The name is canonical
// ("content-type" -> "Content-Type", "P3P" -> "P3p": the first letter and each
// letter after a hyphen upper-case, the others lower-case), and a line break
// inside the name or value becomes a space, so no text ends the line early.
void AppendHeader(std::string_view name, std::string_view value, std::string* out) {
  const size_t start = out->size();
  out->resize(start + name.size() + value.size() + 4);
  char* to = out->data() + start;
  const char* form = kNameCase.word_start.data();
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    *to++ = form[byte];
    form = byte == '-' ? kNameCase.word_start.data() : kNameCase.inside.data();
  }
  *to++ = ':';
  *to++ = ' ';
  // Values are long and line breaks in them rare: copied whole, mended after.
  if (!value.empty()) std::memcpy(to, value.data(), value.size());
  char* const end = to + value.size();
  for (char line_break : {'\r', '\n'}) {
    for (char* at = to; (at = static_cast<char*>(std::memchr(at, line_break, end - at))) != nullptr; ++at) {
      *at = ' ';
    }
  }
  to = end;
  *to++ = '\r';
  *to = '\n';
}

}  // namespace

void AppendResponse(const http::Response& response, const Framing& framing, std::string* out) {
  const int status = response.status >= 100 && response.status <= 999 ? response.status : 500;
  out->append(framing.version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ");
  out->append(std::to_string(status));
  out->push_back(' ');
  const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
  out->append(reason.data(), reason.size());
  out->append("\r\n");
  const bool bodiless = status < 200 || status == 204 || status == 304;
  const std::string_view body = bodiless ? std::string_view() : std::string_view(response.body);
  bool has_content_type = false;
  out->reserve(out->size() + 256 + body.size());
  for (const auto& [name, value] : response.headers) {
    has_content_type = has_content_type || base::EqualsIgnoringAsciiCase(name, "Content-Type");
    AppendHeader(name, value, out);
  }
  if (!has_content_type && !body.empty()) AppendHeader("Content-Type", DetectContentType(body), out);
  // HTTP/1.1 keeps a connection unless told; HTTP/1.0 closes it unless told.
  if (framing.version == 10 && framing.keep_alive) AppendHeader("Connection", "keep-alive", out);
  if (framing.version != 10 && !framing.keep_alive) AppendHeader("Connection", "close", out);
  if (!bodiless) AppendHeader("Content-Length", std::to_string(body.size()), out);
  out->append("\r\n");
  if (!framing.head) out->append(body);
}

}  // namespace halvane::server
