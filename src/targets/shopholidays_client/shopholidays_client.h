#pragma once

#include <memory>
#include <optional>
#include <string>

#include "config/services.h"
#include "targets/target.h"

namespace halvane::shopholidays_client {

// Hands booking data to Shopholidays: the data and one "\n" over TCP to
// 127.0.0.1 on the configured "shopHolidays" port. Keeps no state; nothing is
// logged or reported.
class ShopholidaysClient : public targets::Interface {
 public:
  explicit ShopholidaysClient(const config::Services& services) : services_(services) {}

  // The token is not used. 404 "Unable to connect to local Shopholidays" when
  // the connection or the write fails.
  std::optional<targets::Error> Handle(const std::string& token, const std::string& data) override;

 private:
  const config::Services& services_;
};

}  // namespace halvane::shopholidays_client
