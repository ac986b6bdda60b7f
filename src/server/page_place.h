#pragma once

#include <functional>
#include <memory>

#include "server/connection_limit.h"

namespace halvane::server {

// The place of a WebSocket page among the server's connections: pages and
// HTTPS connections share one cap, and the longest idle of them makes room.
// The page keeps it for its life; the server's limit lives as long as it.
class PagePlace {
 public:
  // Holds no place: a page that counts against nothing.
  PagePlace() = default;
  PagePlace(std::shared_ptr<ConnectionLimit> limit, std::unique_ptr<ConnectionLimit::Place> place);
  PagePlace(PagePlace&&) = default;
  PagePlace& operator=(PagePlace&&) = default;

  // The page serves: from now on `close` (called from any thread) ends it
  // when it must make room. False when its place was taken meanwhile: the
  // page closes at once.
  bool Serve(std::function<void()> close);

  // The page moved a message: the most recently active now.
  void Active();

 private:
  std::shared_ptr<ConnectionLimit> limit_;
  std::unique_ptr<ConnectionLimit::Place> place_;  // freed before the limit
};

}  // namespace halvane::server
