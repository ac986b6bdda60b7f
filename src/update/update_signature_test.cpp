/*
 * Exercises VerifyUpdateSignature with keys generated on the spot: the helpers make key pairs and
 * sign bytes, and the fixture writes public keys as PEM files into a temporary directory for the
 * function to load. One test varies the executable, signature and signer against a good key; the
 * other keeps a well-sized signature and varies the key file. The expected texts are compared in
 * full, so each case also proves which check refused it.
 */
#include "update/update_signature.h"
#include "platform/file_problem.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/file_problem.h"
#include "support/temp_dir.h"

namespace halvane::update {
namespace {

namespace fs = std::filesystem;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

KeyPtr NewKey(const char* type) { return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, type), &EVP_PKEY_free); }
// The key size is passed through variadic arguments and OpenSSL reads it as a size_t, so a plain
// int literal would not match.
KeyPtr NewRsaKey() { return KeyPtr(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048}), &EVP_PKEY_free); }

std::string Sign(EVP_PKEY* key, std::string_view data) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // An Ed25519 signature is always 64 bytes. The size passed to EVP_DigestSign is the room
  // available on entry and the length written on return.
  std::string signature(64, '\0');
  size_t size = signature.size();
  EXPECT_EQ(1, EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key));
  EXPECT_EQ(1, EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                              reinterpret_cast<const unsigned char*>(data.data()), data.size()));
  return signature;
}

class UpdateSignatureTest : public testing::Test {
 protected:
  std::string WritePublicKey(EVP_PKEY* key, const char* name) {
    std::string path = (dir_ / name).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_EQ(1, PEM_write_PUBKEY(file, key));
    // Closing flushes the buffered PEM text, which has to be on disk before the path is handed to
    // the verifier.
    std::fclose(file);
    return path;
  }

  // Declared before dir_, whose initializer reads its path; members are initialized in declaration
  // order.
  support::TempDir temp_;
  fs::path dir_{temp_.Path()};
};

TEST_F(UpdateSignatureTest, AcceptsOnlyThePublishersSignatureOfTheseBytes) {
  KeyPtr publisher = NewKey("ED25519");
  KeyPtr stranger = NewKey("ED25519");
  std::string key_file = WritePublicKey(publisher.get(), "publisher.pem");
  const std::string executable = "MZ new program";
  std::string good = Sign(publisher.get(), executable);

  EXPECT_TRUE(VerifyUpdateSignature(executable, good, key_file).ok());

  std::string flipped = good;
  // Flips the lowest bit of one byte. The length stays 64, so this case passes the size check and
  // fails in the verification itself.
  flipped[10] ^= 1;
  struct Case {
    std::string what;
    std::string executable;
    std::string signature;
    std::string error;
  } const kCases[] = {
      {"other bytes", executable + " ", good, "the update signature does not match the update key"},
      {"damaged signature", executable, flipped, "the update signature does not match the update key"},
      {"other signer", executable, Sign(stranger.get(), executable),
       "the update signature does not match the update key"},
      {"empty signature", executable, "", "the update signature has 0 bytes instead of 64"},
      {"hex signature", executable, std::string(128, 'a'), "the update signature has 128 bytes instead of 64"},
  };
  for (const Case& c : kCases) {
    base::Status status = VerifyUpdateSignature(c.executable, c.signature, key_file);
    EXPECT_FALSE(status.ok()) << c.what;
    EXPECT_EQ(c.error, status.text()) << c.what;
  }
}

TEST_F(UpdateSignatureTest, RefusesKeysThatAreNoEd25519PublicKey) {
  // The RSA file is a valid PEM public key and is refused for its type, while the garbage file
  // already fails to parse; both give the same text.
  KeyPtr rsa = NewRsaKey();
  std::string rsa_file = WritePublicKey(rsa.get(), "rsa.pem");
  std::string garbage_file = (dir_ / "garbage.pem").string();
  std::FILE* file = std::fopen(garbage_file.c_str(), "wb");
  std::fputs("not a key\n", file);
  std::fclose(file);
  std::string missing_file = (dir_ / "missing.pem").string();

  // Has the right length but signs nothing. The key is loaded before the signature is looked at,
  // so its content does not matter here.
  const std::string signature(64, 'x');
  EXPECT_EQ("the update key " + rsa_file + " is no Ed25519 public key in PEM form",
            VerifyUpdateSignature("MZ", signature, rsa_file).text());
  EXPECT_EQ("the update key " + garbage_file + " is no Ed25519 public key in PEM form",
            VerifyUpdateSignature("MZ", signature, garbage_file).text());
  EXPECT_EQ("cannot read the update key: open " + missing_file + ": " +
                platform::FileProblemText(platform::FileProblem::kMissingFile),
            VerifyUpdateSignature("MZ", signature, missing_file).text());
}

}  // namespace
}  // namespace halvane::update
