#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace halvane::config {

// An ini file as read: sections of keys, names compared without regard to
// letter case. Keys before the first section belong to the section "".
class IniFile {
 public:
  // Reads "[section]" lines, "key = value" or "key: value" lines (a bare key
  // has an empty value) and ";" or "#" comment lines; blanks around names and
  // values are dropped, one pair of enclosing quotes too; a later key
  // replaces an earlier one. An error for a section line without "]".
  static base::Status Parse(std::string_view text, IniFile* file);

  bool Has(std::string_view section, std::string_view key) const;
  std::optional<std::string> Value(std::string_view section, std::string_view key) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> sections_;  // lower-case names
};

// "1", "t", "T", "true", "TRUE", "True", "y", "yes", "YES", "Yes", "on", "ON",
// "On" and their false counterparts; anything else is invalid.
std::optional<bool> ParseIniBool(std::string_view text);

// A decimal integer, or one with a base prefix (0x, 0o or a leading 0, 0b),
// an optional sign and underscores between digits, read as a 64-bit number;
// the low 32 bits are the result. nullopt when invalid or beyond 64 bits.
std::optional<int32_t> ParseIniInt(std::string_view text);

}  // namespace halvane::config
