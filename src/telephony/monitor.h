#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "helper/status.h"

namespace telephony {

// One call-monitor connection. The listening task reports through `err`
// exactly once: the connection error, or ok once the connection stands.
struct phoneMonitor {
  std::string token;  // names the webhook path
  std::shared_ptr<std::promise<helper::Status>> err;

  // Body of the listening task: connects to "host:port" (no time-out of its
  // own), reports, then forwards every chunk it reads, each on a task of its
  // own, until the FRITZ!Box closes the connection or a read fails.
  void Listen(const std::string& address) const;

  // Posts a chunk, up to its last ";", to the call webhook (5 s time-out). A
  // failure is reported and logged as a warning; the chunk is then lost. A
  // chunk without ";" is not sent.
  void Handle(const std::string& text) const;
};

phoneMonitor newPhoneMonitor(std::string token);

// Starts the listening task for the FRITZ!Box call monitor and waits until it
// reports. Fails with "error establishing connection to FRITZ!Box: ...".
helper::Status Monitor(const std::string& token, const std::string& host, const std::string& port);

// The webhook body of a chunk: the text up to and including its last ";";
// nothing when the chunk holds no ";".
std::optional<std::string> webhookBody(const std::string& text);

// The call webhook of the central services for a token, which travels as one
// percent-encoded path segment.
std::string webhookUrl(const std::string& token);

}  // namespace telephony
