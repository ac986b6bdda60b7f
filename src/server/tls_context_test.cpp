#include "server/tls_context.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <openssl/ssl.h>

#include "support/temp_dir.h"
#include "support/test_certificate.h"

namespace halvane::server {
namespace {

struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
  void operator()(SSL_SESSION* session) const { SSL_SESSION_free(session); }
};
using Ssl = std::unique_ptr<SSL, SslFree>;
using SslContext = std::unique_ptr<SSL_CTX, SslFree>;
using Session = std::unique_ptr<SSL_SESSION, SslFree>;

// What a client saw of one connection.
struct Connection {
  bool resumed = false;
  Session session;  // what the client keeps to resume with
};

// One connection between a client of `version` and `server`, through a
// memory pipe. The server sends a byte after the handshake, so that a
// TLS 1.3 client reads the sessions the server issues after it.
Connection Connect(SSL_CTX* server, int version, SSL_SESSION* resume) {
  SslContext client_context(SSL_CTX_new(TLS_client_method()));
  SSL_CTX_set_min_proto_version(client_context.get(), version);
  SSL_CTX_set_max_proto_version(client_context.get(), version);
  Ssl client(SSL_new(client_context.get()));
  Ssl peer(SSL_new(server));
  BIO* client_end = nullptr;
  BIO* server_end = nullptr;
  BIO_new_bio_pair(&client_end, 0, &server_end, 0);
  SSL_set_bio(client.get(), client_end, client_end);
  SSL_set_bio(peer.get(), server_end, server_end);
  SSL_set_connect_state(client.get());
  SSL_set_accept_state(peer.get());
  if (resume != nullptr) SSL_set_session(client.get(), resume);

  Connection connection;
  bool client_done = false;
  bool server_done = false;
  for (int step = 0; step < 20 && !(client_done && server_done); ++step) {
    client_done = client_done || SSL_do_handshake(client.get()) == 1;
    server_done = server_done || SSL_do_handshake(peer.get()) == 1;
  }
  if (!client_done || !server_done) {
    ADD_FAILURE() << "handshake did not finish";
    return connection;
  }
  char byte = 'x';
  EXPECT_EQ(SSL_write(peer.get(), &byte, 1), 1);
  EXPECT_EQ(SSL_read(client.get(), &byte, 1), 1);
  connection.resumed = SSL_session_reused(client.get()) == 1;
  connection.session.reset(SSL_get1_session(client.get()));
  // Both close in order: OpenSSL drops the session of a connection that did not.
  SSL_shutdown(client.get());
  SSL_shutdown(peer.get());
  return connection;
}

class TlsContextTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    support::TestCertificate certificate = support::MakeTestCertificate("localhost");
    std::ofstream(temp_.File("cert.pem")) << certificate.cert_pem;
    std::ofstream(temp_.File("key.pem")) << certificate.key_pem;
    base::Status status;
    context_ = MakeTlsContext(temp_.File("cert.pem"), temp_.File("key.pem"), &status);
    ASSERT_TRUE(status.ok()) << status.text();
  }

  SSL_CTX* Server() { return context_->native_handle(); }

  support::TempDir temp_;
  std::unique_ptr<boost::asio::ssl::context> context_;
};

TEST_P(TlsContextTest, ClientsResumeFromABoundedCacheInTheServer) {
  Connection first = Connect(Server(), GetParam(), nullptr);
  ASSERT_TRUE(first.session);
  EXPECT_FALSE(first.resumed);
  EXPECT_GE(SSL_CTX_sess_number(Server()), 1) << "the session lives in the server, not in a ticket";
  EXPECT_TRUE(Connect(Server(), GetParam(), first.session.get()).resumed);

  // Far more new clients than the cache holds.
  Session latest;
  for (long i = 0; i < 2 * kTlsSessionCacheSize; ++i) latest = Connect(Server(), GetParam(), nullptr).session;
  EXPECT_LE(SSL_CTX_sess_number(Server()), kTlsSessionCacheSize);
  EXPECT_TRUE(Connect(Server(), GetParam(), latest.get()).resumed);

  // A session that fell out costs a full handshake, not a failure.
  Connection evicted = Connect(Server(), GetParam(), first.session.get());
  EXPECT_TRUE(evicted.session);
  EXPECT_FALSE(evicted.resumed);
}

INSTANTIATE_TEST_SUITE_P(Versions, TlsContextTest, ::testing::Values(TLS1_2_VERSION, TLS1_3_VERSION),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == TLS1_3_VERSION ? std::string("Tls13") : std::string("Tls12");
                         });

}  // namespace
}  // namespace halvane::server
