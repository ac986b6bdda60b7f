#pragma once

#include <chrono>

#include <boost/asio/io_context.hpp>

namespace halvane::app {

// Runs `io` on the calling thread until it is stopped or runs out of work,
// as io_context::run does, except that a thread which finds nothing to do
// keeps looking for up to `spin` before it sleeps. Under load the next
// request is nearer than that: a thread that sleeps between requests is
// woken for each, and the wake-ups cost more than the look.
void RunNetwork(boost::asio::io_context& io, std::chrono::microseconds spin);

}  // namespace halvane::app
