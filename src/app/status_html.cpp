#include "app/status_html.h"

#include "base/html_escape.h"

namespace halvane::app {

namespace {

using nlohmann::ordered_json;

constexpr char kHead[] =
    "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>halvane status</title>\n"
    "<style>body{font:14px sans-serif;margin:1em}table{border-collapse:collapse}"
    "th,td{border:1px solid #ccc;padding:2px 6px;text-align:left;vertical-align:top}"
    "th{background:#f4f4f4}ol{margin:0;padding-left:1.5em}</style>\n"
    "</head>\n<body>\n<h1>halvane status</h1>\n";

void Write(const ordered_json& value, std::string& out) {
  switch (value.type()) {
    case ordered_json::value_t::object:
      out += "<table>";
      for (const auto& [key, member] : value.items()) {
        out += "<tr><th>" + base::EscapeHtml(key) + "</th><td>";
        Write(member, out);
        out += "</td></tr>";
      }
      out += "</table>";
      return;
    case ordered_json::value_t::array:
      if (value.empty()) {
        out += "none";
        return;
      }
      out += "<ol>";
      for (const ordered_json& item : value) {
        out += "<li>";
        Write(item, out);
        out += "</li>";
      }
      out += "</ol>";
      return;
    case ordered_json::value_t::null:
      out += "–";
      return;
    case ordered_json::value_t::string:
      out += base::EscapeHtml(value.get_ref<const std::string&>());
      return;
    default:
      out += base::EscapeHtml(value.dump());
  }
}

}  // namespace

std::string StatusHtml(const ordered_json& record) {
  std::string out = kHead;
  Write(record, out);
  out += "\n</body>\n</html>\n";
  return out;
}

}  // namespace halvane::app
