#include "hosts/hosts_file.h"

#include <algorithm>

namespace halvane::hosts {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t";

// Splits at blanks and tabs, dropping empty fields.
std::vector<std::string> Fields(std::string_view text) {
  std::vector<std::string> out;
  size_t pos = 0;
  // Skips the blanks before a field and ends the loop when only blanks remain: "  a\tb " gives "a"
  // and "b".
  while ((pos = text.find_first_not_of(kBlanks, pos)) != std::string_view::npos) {
    size_t end = text.find_first_of(kBlanks, pos);
    if (end == std::string_view::npos) end = text.size();
    out.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  return out;
}

// These characters would change the meaning of a written line: a blank splits the field, "#"
// starts a comment, a line break starts another line.
bool IsField(const std::string& text) {
  return !text.empty() && text.find_first_of(" \t#\r\n") == std::string::npos;
}

}  // namespace

HostsFile::Line HostsFile::ParseLine(std::string text) {
  Line line;
  size_t hash = text.find('#');
  // Without a "#", hash is npos and the whole line is split.
  std::vector<std::string> words = Fields(std::string_view(text).substr(0, hash));
  // Comment lines, empty lines and an address without names stay as read.
  if (words.size() < 2) {
    line.text = std::move(text);
    return line;
  }
  line.entry = true;
  line.address = words.front();
  line.names.assign(words.begin() + 1, words.end());
  if (hash != std::string::npos) {
    line.has_comment = true;
    // The "#" itself is left out and put back by Format: "::1 a b # x" gives the names "a" and "b"
    // and the comment " x".
    line.comment = text.substr(hash + 1);
  }
  return line;
}

HostsFile HostsFile::Parse(std::string_view content) {
  if (content.starts_with(kByteOrderMark)) content.remove_prefix(kByteOrderMark.size());
  HostsFile file;
  // A final line break adds no empty line: "a\n" is one line, "a\n\nb" three.
  while (!content.empty()) {
    size_t end = content.find('\n');
    std::string_view text = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (text.ends_with('\r')) text.remove_suffix(1);
    file.lines_.push_back(ParseLine(std::string(text)));
  }
  return file;
}

// Compares exactly, so letter case counts in both address and name.
bool HostsFile::Has(std::string_view address, std::string_view name) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& line) {
    return line.entry && line.address == address &&
           std::find(line.names.begin(), line.names.end(), name) != line.names.end();
  });
}

// The pointer leads into lines_ and holds only until a line is appended.
HostsFile::Line* HostsFile::FirstEntryOf(std::string_view address) {
  for (Line& line : lines_) {
    if (line.entry && line.address == address) return &line;
  }
  return nullptr;
}

base::Status HostsFile::Add(const std::string& address, const std::string& name) {
  if (!IsField(address))
    return base::Status::Error(base::Code::kInvalidInput, "invalid address \"" + address + "\"");
  if (!IsField(name)) return base::Status::Error(base::Code::kInvalidInput, "invalid host name \"" + name + "\"");
  if (Line* line = FirstEntryOf(address)) {
    line->names.push_back(name);
    return base::Status::Ok();
  }
  Line line;
  line.entry = true;
  line.address = address;
  line.names.push_back(name);
  lines_.push_back(std::move(line));
  return base::Status::Ok();
}

bool HostsFile::Remove(std::string_view address, std::string_view name) {
  bool removed = false;
  for (Line& line : lines_) {
    if (!line.entry || line.address != address) continue;
    auto kept = std::remove(line.names.begin(), line.names.end(), name);
    removed = removed || kept != line.names.end();
    line.names.erase(kept, line.names.end());
  }
  std::erase_if(lines_, [](const Line& line) { return line.entry && line.names.empty(); });
  return removed;
}

std::string HostsFile::Format() const {
  std::string out;
  for (const Line& line : lines_) {
    if (!line.entry) {
      out += line.text;
    } else {
      out += line.address;
      for (const std::string& name : line.names) out += " " + name;
      if (line.has_comment) out += " #" + line.comment;
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace halvane::hosts
