#include "http/accept.h"

#include <charconv>

#include "base/ascii.h"

namespace halvane::http {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The text up to the next `separator`, trimmed; `rest` keeps what follows it.
std::string_view NextPiece(std::string_view& rest, char separator) {
  size_t end = rest.find(separator);
  std::string_view piece = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return Trim(piece);
}

// How specifically a media range names `type`: 3 for the type itself, 2 for
// "major/*", 1 for "*/*", 0 when it does not name it.
int Rank(std::string_view range, std::string_view type) {
  if (base::EqualsIgnoringAsciiCase(range, type)) return 3;
  size_t slash = type.find('/');
  if (range.size() == slash + 2 && range.ends_with("/*") &&
      base::EqualsIgnoringAsciiCase(range.substr(0, slash), type.substr(0, slash))) {
    return 2;
  }
  return range == "*/*" ? 1 : 0;
}

// The quality that `accept` gives `type`: that of the most specific range
// naming it; 0 when none does.
double QualityOf(std::string_view accept, std::string_view type) {
  int best_rank = 0;
  double quality = 0;
  while (!accept.empty()) {
    std::string_view parameters = NextPiece(accept, ',');
    int rank = Rank(NextPiece(parameters, ';'), type);
    if (rank <= best_rank) continue;
    best_rank = rank;
    quality = 1;
    while (!parameters.empty()) {
      std::string_view parameter = NextPiece(parameters, ';');
      if (parameter.size() < 2 || base::AsciiLower(parameter[0]) != 'q' || parameter[1] != '=') continue;
      // Locale-free; an unreadable value counts as 0.
      const char* end = parameter.data() + parameter.size();
      if (std::from_chars(parameter.data() + 2, end, quality).ec != std::errc()) quality = 0;
    }
  }
  return quality;
}

}  // namespace

bool PrefersHtml(std::string_view accept) {
  double html = QualityOf(accept, "text/html");
  return html > 0 && html > QualityOf(accept, "application/json");
}

}  // namespace halvane::http
