#include "update/update_signature.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "platform/file_io.h"

namespace halvane::update {

namespace {

constexpr size_t kSignatureSize = 64;

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

base::Status LoadKey(const std::string& key_file, KeyPtr* key) {
  platform::File file;
  if (base::Status opened = platform::OpenFile(key_file, "rb", &file); !opened.ok()) {
    return base::Status::Error(base::Code::kIo, "cannot read the update key: " + opened.text());
  }
  key->reset(PEM_read_PUBKEY(file.get(), nullptr, nullptr, nullptr));
  if (!*key || EVP_PKEY_get_id(key->get()) != EVP_PKEY_ED25519) {
    ERR_clear_error();
    return base::Status::Error(base::Code::kInvalidInput,
                               "the update key " + key_file + " is no Ed25519 public key in PEM form");
  }
  return base::Status::Ok();
}

}  // namespace

base::Status VerifyUpdateSignature(std::string_view executable, std::string_view signature,
                                   const std::string& key_file) {
  KeyPtr key(nullptr, &EVP_PKEY_free);
  base::Status loaded = LoadKey(key_file, &key);
  if (!loaded.ok()) return loaded;
  if (signature.size() != kSignatureSize) {
    return base::Status::Error(base::Code::kVerification,
                               "the update signature has " + std::to_string(signature.size()) +
                                   " bytes instead of " + std::to_string(kSignatureSize));
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  // Ed25519 hashes the message itself: no digest is named.
  bool valid =
      context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
      EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                       reinterpret_cast<const unsigned char*>(executable.data()), executable.size()) == 1;
  ERR_clear_error();
  if (!valid)
    return base::Status::Error(base::Code::kVerification, "the update signature does not match the update key");
  return base::Status::Ok();
}

}  // namespace halvane::update
