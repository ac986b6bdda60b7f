#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "crs_transfer/crs_transfer.h"

namespace halvane::crs_transfer {

base::Status ParseAgencyId(const std::string& text, int32_t* value) {
  // Quoted and escaped: the text comes from the browser and goes to the log.
  auto failure = [&](const char* why) {
    std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return base::Status::Error(base::Code::kInvalidInput, "parsing agencyId " + quoted + ": " + why);
  };
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return failure("invalid syntax");
  }
  int64_t magnitude = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  int64_t number = negative ? -magnitude : magnitude;
  if (error != std::errc() || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    return failure("value out of range");
  }
  *value = static_cast<int32_t>(number);
  return base::Status::Ok();
}

void CrsTransfer::HandleCrsTransfer(const http::Request& request, http::Response& response) {
  std::optional<std::string> agency_id = request.FormValue("agencyId");
  std::optional<std::string> paths = request.FormValue("paths");
  if (!agency_id || !paths) {
    response.status = 400;
    return;
  }
  int32_t agent_id = 0;
  base::Status parsed = ParseAgencyId(*agency_id, &agent_id);
  if (!parsed.ok()) {
    services_.log.Problem(parsed, {"[CRS WATCHER] invalid agencyId", parsed.text()});
    response.status = 400;
    return;
  }
  Init(agent_id, *paths);
}

}  // namespace halvane::crs_transfer
