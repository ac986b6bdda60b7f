#include "config/ini_file.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/ascii.h"

namespace halvane::config {

namespace {

std::string_view Trim(std::string_view text) {
  // "\r" counts as blank, which is how CRLF line ends disappear; "\n" is not needed because Parse
  // has already split there.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view Unquote(std::string_view value) {
  // The size check keeps a single quote character from serving as both ends. The two ends must be
  // the same character, so "a' keeps its quotes.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Above every base in use, so the caller's `digit >= base` test refuses the character, just as
  // it refuses "g" (16) in base 16.
  return 99;
}

}  // namespace

base::Status IniFile::Parse(std::string_view text, IniFile* file) {
  file->sections_.clear();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string section;
  size_t line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line_number;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) {
        return base::Status::Error(base::Code::kInvalidInput,
                                   "ini: unclosed section name in line " + std::to_string(line_number));
      }
      section = base::AsciiLowered(Trim(line.substr(1, close - 1)));
      file->sections_[section];
      continue;
    }
    size_t split = line.find_first_of("=:");
    std::string key = base::AsciiLowered(Trim(line.substr(0, split)));
    std::string_view value = split == std::string_view::npos ? std::string_view() : Trim(line.substr(split + 1));
    file->sections_[section][key] = std::string(Unquote(value));
  }
  return base::Status::Ok();
}

bool IniFile::Has(std::string_view section, std::string_view key) const { return Value(section, key).has_value(); }

std::optional<std::string> IniFile::Value(std::string_view section, std::string_view key) const {
  auto s = sections_.find(base::AsciiLowered(section));
  if (s == sections_.end()) return std::nullopt;
  auto k = s->second.find(base::AsciiLowered(key));
  if (k == s->second.end()) return std::nullopt;
  return k->second;
}

std::optional<bool> ParseIniBool(std::string_view text) {
  static constexpr std::array<std::string_view, 13> kTrue = {"1",   "t",   "T",   "true", "TRUE", "True", "y",
                                                             "yes", "YES", "Yes", "on",   "ON",   "On"};
  static constexpr std::array<std::string_view, 13> kFalse = {"0",  "f",  "F",  "false", "FALSE", "False", "n",
                                                              "no", "NO", "No", "off",   "OFF",   "Off"};
  if (std::find(kTrue.begin(), kTrue.end(), text) != kTrue.end()) return true;
  if (std::find(kFalse.begin(), kFalse.end(), text) != kFalse.end()) return false;
  return std::nullopt;
}

std::optional<int32_t> ParseIniInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // After a base prefix an underscore may come before the first digit.
  bool after_prefix = false;
  bool legacy_octal = false;
  if (text.size() >= 2 && text[0] == '0') {
    char p = base::AsciiLower(text[1]);
    if (p == 'x' || p == 'o' || p == 'b') {
      base = p == 'x' ? 16 : p == 'o' ? 8 : 2;
      text.remove_prefix(2);
    } else {
      base = 8;
      legacy_octal = true;
      text.remove_prefix(1);
    }
    after_prefix = true;
  }
  if (text.empty()) return std::nullopt;

  uint64_t magnitude = 0;
  bool previous_digit = after_prefix;  // an underscore must follow a digit or the prefix
  bool any_digit = false;
  for (char c : text) {
    if (c == '_') {
      if (!previous_digit) return std::nullopt;
      previous_digit = false;
      continue;
    }
    int digit = DigitValue(c);
    if (digit >= base) return std::nullopt;
    if (magnitude >
        (std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) {
      return std::nullopt;
    }
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    previous_digit = true;
    any_digit = true;
  }
  if (!previous_digit || (!any_digit && !legacy_octal)) return std::nullopt;
  constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (magnitude > kMaxPositive + (negative ? 1 : 0)) return std::nullopt;
  uint64_t bits = negative ? ~magnitude + 1 : magnitude;
  return static_cast<int32_t>(static_cast<uint32_t>(bits));
}

}  // namespace halvane::config
