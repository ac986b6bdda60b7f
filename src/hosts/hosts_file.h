#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace halvane::hosts {

// The hosts file as a sequence of lines, read and written by our own rules:
// we must write back exactly what we read except the entries we add.
class HostsFile {
 public:
  // Reads lines that end in LF or CR LF (the last one may have no end); a
  // UTF-8 byte-order mark at the start is skipped. Every text is readable:
  // a line that is neither a comment, nor empty, nor an address followed by
  // host names is kept as it was read.
  static HostsFile Parse(std::string_view content);

  // Whether an entry line has exactly `address` as its address and exactly
  // `name` among its host names, byte for byte. Comment lines do not count.
  bool Has(std::string_view address, std::string_view name) const;

  // Appends `name` to the first entry line of `address`, or, when there is
  // none, adds the line "<address> <name>" at the end. Fails, changing
  // nothing, when the address or the name is empty or holds a blank, a tab,
  // "#" or a line end, since it would not read back as one field.
  base::Status Add(const std::string& address, const std::string& name);

  // Takes `name` off every entry line of `address` (byte for byte); a line
  // left without names goes, with its comment. Tells whether any was taken.
  bool Remove(std::string_view address, std::string_view name);

  // The whole file, every line followed by CR LF: entry lines as address,
  // one blank, the names separated by single blanks and, when the line had
  // a comment, one blank, "#" and the comment; all other lines as read. No
  // byte-order mark.
  std::string Format() const;

 private:
  struct Line {
    bool entry = false;
    std::string text;  // other lines: as read, without the line end
    std::string address;
    std::vector<std::string> names;
    bool has_comment = false;
    std::string comment;  // what followed "#", as read
  };

  static Line ParseLine(std::string text);
  Line* FirstEntryOf(std::string_view address);

  std::vector<Line> lines_;
};

}  // namespace halvane::hosts
