// A WebSocket page over TLS that stops reading while the server writes to
// it, then asks for new keys in the middle of that write and reads on.
//
//   tls_page_client <port> <tls1.2|tls1.3> <count> <size>
//
// It joins "/ws" on 127.0.0.1:<port> with a small receive buffer, prints
// "upgraded" and reads nothing until a line comes on standard input and the
// server's next bytes have arrived (the server is then in the middle of a
// write, since the test sends far more than the buffers take). Then it asks
// for a key update (TLS 1.3) or a renegotiation (TLS 1.2), prints
// "asked" and reads every frame, checking that messages 0 to count-1 (see
// Expected) arrive in order and whole; "probe" messages are skipped. Its last
// line says what it got and why it stopped. Exit status: 0 when everything
// read was intact (all messages, or a clean end before them: close_notify, an
// alert, a refused renegotiation, the connection's end), 1 on a damaged
// record, a garbled frame or message, or no byte for 30 s, 2 on a set-up
// failure.
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr int kReceiveBuffer = 4096;
constexpr time_t kReadWaitSeconds = 30;

// Message `index`: its number, ":", then letters that depend on number and
// position, `size` bytes in all (the test makes the same).
std::string Expected(long index, size_t size) {
  std::string text = std::to_string(index) + ":";
  for (size_t i = text.size(); i < size; ++i) text += static_cast<char>('a' + (index + i) % 26);
  return text;
}

// The bytes read from the TLS connection and how reading ended.
struct Input {
  explicit Input(SSL* connection) : ssl(connection) {}

  SSL* const ssl;
  std::string bytes;
  std::string end;      // why reading stopped; empty while it goes on
  bool broken = false;  // the end came from damaged input

  // Reads until `count` bytes are held; false when the input ended first.
  bool Fill(size_t count) {
    char chunk[16384];
    while (bytes.size() < count) {
      const int got = SSL_read(ssl, chunk, sizeof chunk);
      if (got <= 0) return Ended(got);
      bytes.append(chunk, got);
    }
    return true;
  }

  std::string Take(size_t count) {
    std::string taken = bytes.substr(0, count);
    bytes.erase(0, count);
    return taken;
  }

  bool Ended(int result) {
    const int error = SSL_get_error(ssl, result);
    const unsigned long code = ERR_peek_error();
    const int reason = ERR_GET_REASON(code);
    if (error == SSL_ERROR_ZERO_RETURN) {
      end = "close_notify";
    } else if (error == SSL_ERROR_SYSCALL) {
      end = std::string("connection: ") + (errno ? std::strerror(errno) : "ended");
      broken = errno == EAGAIN || errno == EWOULDBLOCK;
    } else {
      end = ERR_error_string(code, nullptr);
      // The peer's alerts, a refused renegotiation and a cut connection end
      // cleanly; any other failure means a record came damaged.
      broken = !(reason >= SSL_AD_REASON_OFFSET || reason == SSL_R_NO_RENEGOTIATION ||
                 reason == SSL_R_UNEXPECTED_EOF_WHILE_READING);
    }
    return false;
  }
};

int Garbled(const std::string& what, long received) {
  std::cout << "garbled after " << received << " messages: " << what << std::endl;
  return 1;
}

// Reads frames until every message came or the input ended; the exit status.
int ReadMessages(Input& in, long count, size_t size) {
  const uint64_t most = static_cast<uint64_t>(count) * (size + 1) + (1 << 20);
  long next = 0;
  std::string message;
  bool in_message = false;
  while (next < count && in.Fill(2)) {
    const auto b0 = static_cast<uint8_t>(in.bytes[0]);
    const auto b1 = static_cast<uint8_t>(in.bytes[1]);
    const size_t head = (b1 & 0x7f) == 126 ? 4 : (b1 & 0x7f) == 127 ? 10 : 2;
    if (!in.Fill(head)) break;
    uint64_t length = b1 & 0x7f;
    if (head > 2) {
      length = 0;
      for (size_t i = 2; i < head; ++i) length = length << 8 | static_cast<uint8_t>(in.bytes[i]);
    }
    const int opcode = b0 & 0x0f;
    if ((b0 & 0x70) || (b1 & 0x80) || length > most) return Garbled("frame header", next);
    if (!in.Fill(head + length)) break;
    const std::string payload = in.Take(head + length).substr(head);
    if (opcode == 8) {
      in.end = "close frame";
      break;
    }
    if (opcode == 9 || opcode == 10) continue;
    if (opcode != (in_message ? 0 : 1)) return Garbled("opcode " + std::to_string(opcode), next);
    message += payload;
    in_message = !(b0 & 0x80);
    if (in_message) continue;
    // Messages that piled up come joined by "\n" in one frame.
    size_t start = 0;
    while (start <= message.size()) {
      size_t stop = message.find('\n', start);
      if (stop == std::string::npos) stop = message.size();
      const std::string text = message.substr(start, stop - start);
      if (text != "probe") {
        if (next >= count || text != Expected(next, size)) return Garbled("message " + text.substr(0, 16), next);
        ++next;
      }
      start = stop + 1;
    }
    message.clear();
  }
  std::cout << "received " << next << " of " << count << (in.end.empty() ? "" : ", then " + in.end) << std::endl;
  return in.broken ? 1 : 0;
}

int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // Set before the connect, so that the window stays small.
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
  const timeval wait{kReadWaitSeconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int SetUpFailed(const std::string& what) {
  std::cout << "set-up failed: " << what << std::endl;
  ERR_print_errors_fp(stdout);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: tls_page_client <port> <tls1.2|tls1.3> <count> <size>\n";
    return 2;
  }
  const int port = std::stoi(argv[1]);
  const bool tls13 = std::string(argv[2]) == "tls1.3";
  const long count = std::stol(argv[3]);
  const size_t size = std::stoul(argv[4]);

  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  const int version = tls13 ? TLS1_3_VERSION : TLS1_2_VERSION;
  SSL_CTX_set_min_proto_version(context, version);
  SSL_CTX_set_max_proto_version(context, version);
  // The bytes of the channel are under test, not the certificate.
  SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
  const int fd = Connect(port);
  if (fd < 0) return SetUpFailed(std::string("connect: ") + std::strerror(errno));
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, fd);
  SSL_set_tlsext_host_name(ssl, "localhost");
  if (SSL_connect(ssl) != 1) return SetUpFailed("handshake");

  const std::string upgrade = "GET /ws HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  if (SSL_write(ssl, upgrade.data(), static_cast<int>(upgrade.size())) <= 0) return SetUpFailed("upgrade request");
  Input in(ssl);
  size_t head_end;
  while ((head_end = in.bytes.find("\r\n\r\n")) == std::string::npos) {
    if (!in.Fill(in.bytes.size() + 1)) return SetUpFailed("upgrade answer: " + in.end);
  }
  const std::string answer = in.Take(head_end + 4);
  if (answer.rfind("HTTP/1.1 101 ", 0) != 0) return SetUpFailed(answer.substr(0, answer.find('\r')));
  std::cout << "upgraded" << std::endl;

  std::string line;
  std::getline(std::cin, line);
  pollfd arrived{fd, POLLIN, 0};
  if (poll(&arrived, 1, static_cast<int>(kReadWaitSeconds * 1000)) != 1)
    return SetUpFailed("no bytes from the server");
  if (tls13) {
    // The key update goes out with the next record: an empty masked ping.
    const unsigned char ping[] = {0x89, 0x80, 0x12, 0x34, 0x56, 0x78};
    if (SSL_key_update(ssl, SSL_KEY_UPDATE_REQUESTED) != 1 || SSL_write(ssl, ping, sizeof ping) <= 0) {
      return SetUpFailed("key update");
    }
  } else {
    // The ClientHello goes out with the next SSL_read: only a read lets the
    // server's application data through while the handshake waits for its
    // answer (SSL_do_handshake would refuse those records).
    if (SSL_renegotiate(ssl) != 1) return SetUpFailed("renegotiate");
  }
  std::cout << "asked" << std::endl;
  const int status = ReadMessages(in, count, size);
  SSL_free(ssl);
  close(fd);
  SSL_CTX_free(context);
  return status;
}
