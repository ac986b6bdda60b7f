/*
 * Picks a content type for a body from its leading bytes, at most the first 512. SniffContentType
 * runs its checks in a fixed order: HTML tags and the XML prolog behind any leading blanks, then
 * PDF, the signature table, the mp4 box and last a scan for control bytes. The first check that
 * matches decides. A body that matches none, the empty one included, is plain text. The tables are
 * constants, so calls share no changing state.
 */
#include "server/sniff.h"

#include <array>

#include "base/ascii.h"

namespace halvane::server {

namespace {

constexpr size_t kSniffLength = 512;

bool IsWhitespace(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Tab, line feed, form feed, carriage return and escape (0x1B) fall in the gaps and count as text.
// So do bytes from 0x7F up, which lets UTF-8 pass.
bool IsBinaryByte(unsigned char c) {
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

std::string_view SkipWhitespace(std::string_view data) {
  while (!data.empty() && IsWhitespace(static_cast<unsigned char>(data.front()))) data.remove_prefix(1);
  return data;
}

// Matches `pattern` at the start; "." in `wildcards` positions matches any byte.
bool StartsWith(std::string_view data, std::string_view pattern, std::string_view wildcards = {}) {
  if (data.size() < pattern.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A mask shorter than the pattern leaves the rest to be compared: with "xxxx....", bytes 0 to
    // 3 must match, 4 to 7 may be anything, and from 8 on they must match again.
    if (i < wildcards.size() && wildcards[i] == '.') continue;
    if (data[i] != pattern[i]) return false;
  }
  return true;
}

// An HTML tag name, matched without regard to case and ended by a blank or ">".
bool StartsWithTag(std::string_view data, std::string_view tag) {
  // The byte after the name is needed too, so a body that stops right after the name has no tag.
  if (data.size() < tag.size() + 1) return false;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (base::AsciiUpper(data[i]) != tag[i]) return false;
  }
  char end = data[tag.size()];
  return end == ' ' || end == '>';
}

// Upper case is required, since StartsWithTag raises only the body's letters. B may stand before
// BR: in a br tag an R follows the B, which is no end.
constexpr std::array<std::string_view, 17> kHtmlTags = {
    "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
    "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--"};

struct Signature {
  std::string_view pattern;
  std::string_view wildcards;  // "." where any byte matches
  std::string_view type;
};

using namespace std::string_view_literals;

// The sv suffix keeps zero bytes inside a pattern; a plain literal would end at the first one. No
// pattern may be empty or begin with a wildcard, because kSignatureStarts is filled from the first
// byte.
constexpr Signature kSignatures[] = {
    {"%!PS-Adobe-"sv, {}, "application/postscript"},
    {"\xFE\xFF"sv, {}, "text/plain; charset=utf-16be"},
    {"\xFF\xFE"sv, {}, "text/plain; charset=utf-16le"},
    {"\xEF\xBB\xBF"sv, {}, "text/plain; charset=utf-8"},
    {"\x00\x00\x01\x00"sv, {}, "image/x-icon"},
    {"\x00\x00\x02\x00"sv, {}, "image/x-icon"},
    {"BM"sv, {}, "image/bmp"},
    {"GIF87a"sv, {}, "image/gif"},
    {"GIF89a"sv, {}, "image/gif"},
    {"RIFF\0\0\0\0WEBPVP"sv, "xxxx....", "image/webp"},
    {"\x89PNG\x0D\x0A\x1A\x0A"sv, {}, "image/png"},
    {"\xFF\xD8\xFF"sv, {}, "image/jpeg"},
    {"FORM\0\0\0\0AIFF"sv, "xxxx....", "audio/aiff"},
    {"ID3"sv, {}, "audio/mpeg"},
    {"OggS\x00"sv, {}, "application/ogg"},
    {"MThd\x00\x00\x00\x06"sv, {}, "audio/midi"},
    {"RIFF\0\0\0\0AVI "sv, "xxxx....", "video/avi"},
    {"RIFF\0\0\0\0WAVE"sv, "xxxx....", "audio/wave"},
    {"\x00\x01\x00\x00"sv, {}, "font/ttf"},
    {"OTTO"sv, {}, "font/otf"},
    {"ttcf"sv, {}, "font/collection"},
    {"wOFF"sv, {}, "font/woff"},
    {"wOF2"sv, {}, "font/woff2"},
    {"\x1F\x8B\x08"sv, {}, "application/x-gzip"},
    {"PK\x03\x04"sv, {}, "application/zip"},
    {"Rar!\x1A\x07\x00"sv, {}, "application/x-rar-compressed"},
    {"Rar!\x1A\x07\x01\x00"sv, {}, "application/x-rar-compressed"},
};

// Whether a signature starts with the byte: most bodies start with none.
constexpr std::array<bool, 256> kSignatureStarts = [] {
  std::array<bool, 256> starts{};
  for (const Signature& signature : kSignatures)
    starts[static_cast<unsigned char>(signature.pattern.front())] = true;
  return starts;
}();

uint32_t BigEndian32(std::string_view data) {
  return static_cast<uint32_t>(static_cast<unsigned char>(data[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(data[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(data[2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(data[3]));
}

// An ISO base media file whose "ftyp" box names an "mp4" brand.
bool IsMp4(std::string_view data) {
  if (data.size() < 12) return false;
  uint32_t box_size = BigEndian32(data);
  // The box must lie whole within the bytes looked at, so one larger than 512 is not recognised.
  if (box_size < 12 || data.size() < box_size || box_size % 4 != 0) return false;
  if (data.substr(4, 4) != "ftyp") return false;
  if (data.substr(8, 3) == "mp4") return true;
  // Bytes 12 to 15 hold the minor version, not a brand. A box of 20 bytes has one further brand,
  // at 16.
  for (size_t at = 16; at + 4 <= box_size; at += 4) {
    if (data.substr(at, 3) == "mp4") return true;
  }
  return false;
}

}  // namespace

std::string_view SniffContentType(std::string_view data) {
  if (data.size() > kSniffLength) data = data.substr(0, kSniffLength);

  // Every tag below starts with "<": most bodies are done with at one look.
  std::string_view trimmed = SkipWhitespace(data);
  if (!trimmed.empty() && trimmed.front() == '<') {
    for (std::string_view tag : kHtmlTags) {
      if (StartsWithTag(trimmed, tag)) return "text/html; charset=utf-8";
    }
    if (StartsWith(trimmed, "<?xml")) return "text/xml; charset=utf-8";
  }
  if (StartsWith(data, "%PDF-")) return "application/pdf";

  if (!data.empty() && kSignatureStarts[static_cast<unsigned char>(data.front())]) {
    for (const Signature& s : kSignatures) {
      if (StartsWith(data, s.pattern, s.wildcards)) return s.type;
    }
  }
  // Must come before the scan below: the box size starts with zero bytes, which would give
  // octet-stream.
  if (IsMp4(data)) return "video/mp4";

  for (char c : data) {
    if (IsBinaryByte(static_cast<unsigned char>(c))) return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}

}  // namespace halvane::server
