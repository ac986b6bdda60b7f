#pragma once

#include <cstddef>
#include <memory>

#include "base/mutex.h"
#include "server/https_server.h"
#include "server/tcp_server.h"
#include "server/tls_context.h"

namespace halvane::app {

// The listeners that the start task has opened and the key pair slot of the
// HTTPS one, for the status page. Safe from any thread.
class RunningListeners {
 public:
  struct View {
    bool https_open = false;
    size_t https_connections = 0;  // WebSocket pages included
    bool intake_open = false;
    size_t intake_connections = 0;
    std::shared_ptr<const server::TlsContextSlot> tls;  // null before the start task made it
  };

  // Null for what is not open; the servers must stay alive until a later
  // Publish replaces them.
  void Publish(const server::HttpsServer* https, const server::TcpServer* intake,
               std::shared_ptr<const server::TlsContextSlot> tls);

  View Read() const;

 private:
  mutable base::Mutex mutex_;
  const server::HttpsServer* https_ GUARDED_BY(mutex_) = nullptr;
  const server::TcpServer* intake_ GUARDED_BY(mutex_) = nullptr;
  std::shared_ptr<const server::TlsContextSlot> tls_ GUARDED_BY(mutex_);
};

}  // namespace halvane::app
