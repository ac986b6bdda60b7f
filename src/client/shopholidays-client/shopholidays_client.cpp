/*
 * Sends the data as one line to the local port configured as "shopHolidays", looked up on each
 * call; a failed send becomes error 404, and nullopt means success.
 */
#include "client/shopholidays-client/shopholidays_client.h"

#include "client/tcp_line.h"
#include "config/configuration.h"

namespace shopholidays_client {

std::optional<client::Error> ShopholidaysClient::Handle(const std::string&, const std::string& data) {
  if (!client::SendLine(config::Config().DestinationPort("shopHolidays"), data).ok()) {
    return client::Error{404, "Unable to connect to local Shopholidays"};
  }
  return std::nullopt;
}

std::unique_ptr<ShopholidaysClient> New() { return std::make_unique<ShopholidaysClient>(); }

}  // namespace shopholidays_client
