#include "targets/shopholidays_client/shopholidays_client.h"

#include "targets/tcp_line.h"
#include "config/configuration.h"

namespace halvane::shopholidays_client {

std::optional<targets::Error> ShopholidaysClient::Handle(const std::string&, const std::string& data) {
  if (!targets::SendLine(config::Config().DestinationPort("shopHolidays"), data).ok()) {
    return targets::Error{404, "Unable to connect to local Shopholidays"};
  }
  return std::nullopt;
}

std::unique_ptr<ShopholidaysClient> New() { return std::make_unique<ShopholidaysClient>(); }

}  // namespace halvane::shopholidays_client
