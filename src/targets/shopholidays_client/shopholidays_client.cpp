#include "targets/shopholidays_client/shopholidays_client.h"

#include "targets/tcp_line.h"

namespace halvane::shopholidays_client {

std::optional<targets::Error> ShopholidaysClient::Handle(const std::string&, const std::string& data) {
  if (!targets::SendLine(services_.configuration.DestinationPort("shopHolidays"), data).ok()) {
    return targets::Error{base::Status::Error(base::Code::kNetwork, "Unable to connect to local Shopholidays"),
                          404};
  }
  return std::nullopt;
}

}  // namespace halvane::shopholidays_client
