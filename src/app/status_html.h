#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace halvane::app {

// The status record as a small page a person reads in a browser: objects
// as tables of their members, lists as numbered items, empty lists as
// "none" and null as "–". Every key and value is escaped.
std::string StatusHtml(const nlohmann::ordered_json& record);

}  // namespace halvane::app
