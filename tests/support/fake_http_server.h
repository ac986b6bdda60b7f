#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvane::support {

// A plain HTTP/1.1 server on 127.0.0.1 for unit tests. It records every
// request and answers with `answer`; with `hang` set it accepts, reads the
// request and then holds the connection without answering until destroyed.
class FakeHttpServer {
 public:
  struct Received {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };

  FakeHttpServer();
  ~FakeHttpServer();

  int port() const { return port_; }
  void setAnswer(int status, std::string body);
  void setHang(bool hang);

  // Waits up to `seconds` until `count` requests have arrived.
  bool waitForRequests(size_t count, double seconds);
  std::vector<Received> received();

 private:
  void serve();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Received> received_;  // GUARDED_BY(mutex_)
  std::vector<int> held_;           // GUARDED_BY(mutex_): connections left unanswered
  int status_ = 200;                // GUARDED_BY(mutex_)
  std::string body_;                // GUARDED_BY(mutex_)
  bool hang_ = false;               // GUARDED_BY(mutex_)
};

}  // namespace halvane::support
