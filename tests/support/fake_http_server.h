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
  struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };

  FakeHttpServer();
  ~FakeHttpServer();

  int Port() const { return port_; }
  void SetAnswer(int status, std::string body);
  void SetHang(bool hang);

  // Waits up to `seconds` until `count` requests have arrived.
  bool WaitForRequests(size_t count, double seconds);
  std::vector<Request> Received();

 private:
  void Serve();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Request> received_;  // GUARDED_BY(mutex_)
  std::vector<int> held_;          // GUARDED_BY(mutex_): connections left unanswered
  int status_ = 200;               // GUARDED_BY(mutex_)
  std::string body_;               // GUARDED_BY(mutex_)
  bool hang_ = false;              // GUARDED_BY(mutex_)
};

}  // namespace halvane::support
