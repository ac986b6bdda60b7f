#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace halvane::support {

// A plain HTTP peer on 127.0.0.1 that lets an exchange stall at one step, for
// the client's time-outs. Held connections stay open until it is destroyed.
class StallingPeer {
 public:
  enum class Step {
    kConnect,  // the accept queue is full, so a connect never completes
    kAnswer,   // reads the request and never answers
    kBody,     // reads the request, sends the answer's head and no body
    kTrickle,  // sends a 10-byte body one byte every 100 ms, then ends
  };

  explicit StallingPeer(Step step);
  ~StallingPeer();
  StallingPeer(const StallingPeer&) = delete;
  StallingPeer& operator=(const StallingPeer&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path = "/") const;

 private:
  void Serve();
  void Answer(int fd);

  Step step_;
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;  // connections that fill the accept queue (kConnect)
  std::vector<int> held_;     // owned by the serving thread until it is joined
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace halvane::support
