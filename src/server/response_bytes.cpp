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
//
// Kept for callers: names go out in this one form, so the privacy-policy
// header goes out as "P3p"; browsers ignore the case, but callers that check
// the answer's bytes have always seen this spelling. See README "Kept for callers".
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

// Writes a header of our own, whose name is canonical and whose value holds
// no line break.
void AppendOwnHeader(std::string_view name, std::string_view value, std::string* out) {
  out->append(name).append(": ").append(value).append("\r\n");
}

}  // namespace

void ResponseWriter::Append(const http::Response& response, const Framing& framing, std::string* out) {
  const int status = response.status >= 100 && response.status <= 999 ? response.status : 500;
  if (framing.version != version_ || status != status_ || response.headers != headers_) {
    version_ = framing.version;
    status_ = status;
    headers_ = response.headers;
    head_.assign(framing.version == 10 ? "HTTP/1.0 " : "HTTP/1.1 ");
    head_.append(std::to_string(status));
    head_.push_back(' ');
    const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    head_.append(reason.data(), reason.size());
    head_.append("\r\n");
    has_content_type_ = false;
    for (const auto& [name, value] : response.headers) {
      has_content_type_ = has_content_type_ || base::EqualsIgnoringAsciiCase(name, "Content-Type");
      AppendHeader(name, value, &head_);
    }
  }
  const bool bodiless = status < 200 || status == 204 || status == 304;
  const std::string_view body = bodiless ? std::string_view() : std::string_view(response.body);
  out->reserve(out->size() + head_.size() + 128 + body.size());
  out->append(head_);
  // Kept for callers: an answer without a type gets the sniffed one, so the
  // JSON of /config and the version answers goes out as "text/plain;
  // charset=utf-8"; the pages read it as text and parse it themselves, and
  // have always been answered so. See README "Kept for callers".
  if (!has_content_type_ && !body.empty()) AppendOwnHeader("Content-Type", SniffContentType(body), out);
  // HTTP/1.1 keeps a connection unless told; HTTP/1.0 closes it unless told.
  if (framing.version == 10 && framing.keep_alive) AppendOwnHeader("Connection", "keep-alive", out);
  if (framing.version != 10 && !framing.keep_alive) AppendOwnHeader("Connection", "close", out);
  if (!bodiless) AppendOwnHeader("Content-Length", std::to_string(body.size()), out);
  out->append("\r\n");
  if (!framing.head) out->append(body);
}

}  // namespace halvane::server
