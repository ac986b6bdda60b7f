#include "server/tcp_connection.h"

#include <algorithm>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

namespace halvane::server {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// A connection that waits for its first bytes holds only a small room; the
// room doubles with what has arrived, up to the largest read.
constexpr size_t kFirstRead = 1024;
constexpr size_t kLargestRead = 64 * 1024;
constexpr std::string_view kEvicted = "[TCP INTAKE] delivery dropped: idle longest";

}  // namespace

TcpConnection::TcpConnection(tcp::socket socket, const IntakeShared& shared)
    : shared_(shared), socket_(std::move(socket)), idle_(socket_.get_executor()) {
  place_.emplace();
  error_code ignored;
  tcp::endpoint remote = socket_.remote_endpoint(ignored);
  peer_ = remote.address().to_string(ignored) + ":" + std::to_string(remote.port());
}

TcpConnection::~TcpConnection() {
  // The place first: told before, the intake could still find every place taken.
  place_.reset();
  shared_.ended();
}

bool TcpConnection::Start() {
  auto evict = [weak = weak_from_this()] {
    if (auto self = weak.lock()) asio::post(self->socket_.get_executor(), [self] { self->Evict(); });
  };
  // Reading connections are evictable: silent peers cannot keep a delivery out.
  if (!shared_.places.Admit(*place_, std::move(evict))) return false;
  // The intake stopping closes what is still being read, and ends its wait.
  auto close = [weak = weak_from_this()] {
    if (auto self = weak.lock()) {
      asio::post(self->socket_.get_executor(), [self] {
        self->FinishReading();
        self->Close();
      });
    }
  };
  if (!shared_.activity.Join(entry_, std::move(close))) return true;
  Read();
  return true;
}

void TcpConnection::Read() {
  ArmIdleTimer();
  size_t had = data_.size();
  size_t room = std::clamp(had, kFirstRead, kLargestRead);
  int64_t max = shared_.limits.max_bytes;
  // One byte beyond the limit is enough to tell a delivery that is too big.
  if (max > 0) room = std::min(room, static_cast<size_t>(max) - had + 1);
  data_.resize(had + room);
  socket_.async_read_some(asio::buffer(data_.data() + had, room),
                          [self = shared_from_this(), had](error_code error, size_t n) {
                            self->OnRead(error, had, n);
                          });
}

void TcpConnection::OnRead(error_code error, size_t had, size_t n) {
  data_.resize(had + n);
  // Closed by the intake stopping or by the idle limit: the shutdown may
  // reach a read as an end of stream, which must not hand over a part.
  if (done_ || timed_out_) return;
  if (n > 0) shared_.places.Idle(*place_);  // the most recently active now
  if (error == asio::error::eof) {
    FinishReading();
    HandOff();
    return;
  }
  if (error) {
    FinishReading();
    if (error != asio::error::operation_aborted && socket_.is_open()) {
      base::Status status = base::Status::Error(base::Code::kNetwork, "read " + peer_ + ": " + error.message());
      shared_.log.Problem(status, {status.text()});
    }
    Close();
    return;
  }
  int64_t max = shared_.limits.max_bytes;
  if (max > 0 && static_cast<int64_t>(data_.size()) > max) {
    FinishReading();
    shared_.log.Warning({"[TCP INTAKE] delivery dropped: more than", std::to_string(max), "bytes from", peer_});
    Close();
    return;
  }
  Read();
}

void TcpConnection::ArmIdleTimer() {
  if (shared_.limits.idle.count() <= 0) return;
  idle_.expires_after(shared_.limits.idle);
  idle_.async_wait([self = shared_from_this()](error_code error) {
    if (error || self->done_) return;
    self->timed_out_ = true;
    self->shared_.log.Warning({"[TCP INTAKE] delivery dropped: nothing received for",
                               std::to_string(self->shared_.limits.idle.count()), "s from", self->peer_});
    self->Close();
  });
}

// Runs on the socket's executor. Only a connection still being read is taken;
// its lines are limited, since a local process may cause them by the thousand.
void TcpConnection::Evict() {
  if (done_ || timed_out_) return;
  FinishReading();
  shared_.log.SendFromPeer(kEvicted,
                           log::FormatLine("[WARNING] ",
                                           {"[TCP INTAKE] delivery dropped: idle longest of",
                                            std::to_string(shared_.places.Count()), "connections, from", peer_}));
  Close();
}

// A timer that already fired may still be queued; done_ keeps it away.
void TcpConnection::FinishReading() {
  done_ = true;
  idle_.cancel();
}

// The handler may block for long, so it runs on the pool, when the
// intake's turn comes; until then the connection stays open and keeps its
// data. The socket is closed back on the I/O thread, which owns it.
void TcpConnection::HandOff() {
  // Its delivery is whole: no longer evictable.
  shared_.places.Busy(*place_);
  data_.shrink_to_fit();
  base::Status queued = shared_.hand_overs.Add([self = shared_from_this()] {
    self->shared_.deliver(self->data_);
    self->data_ = {};
    tcp::socket& socket = self->socket_;
    asio::post(socket.get_executor(), [self] { self->Close(); });
  });
  if (!queued.ok()) {
    shared_.log.Problem(queued, {"[TCP INTAKE] delivery dropped:", queued.text(), "from", peer_});
    data_ = {};
    Close();
  }
}

void TcpConnection::Close() {
  error_code ignored;
  socket_.shutdown(tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
}

}  // namespace halvane::server
