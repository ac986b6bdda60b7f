#include "app/running_listeners.h"

#include <utility>

namespace halvane::app {

void RunningListeners::Publish(const server::HttpsServer* https, const server::TcpServer* intake,
                               std::shared_ptr<const server::TlsContextSlot> tls) {
  base::MutexLock lock(&mutex_);
  https_ = https;
  intake_ = intake;
  tls_ = std::move(tls);
}

RunningListeners::View RunningListeners::Read() const {
  base::MutexLock lock(&mutex_);
  View view;
  view.https_open = https_ != nullptr;
  view.https_connections = https_ != nullptr ? https_->Connections() : 0;
  view.intake_open = intake_ != nullptr;
  view.intake_connections = intake_ != nullptr ? intake_->Connections() : 0;
  view.tls = tls_;
  return view;
}

}  // namespace halvane::app
