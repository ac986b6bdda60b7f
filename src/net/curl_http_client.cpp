#include "net/curl_http_client.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/system_proxy.h"
#include "platform/system_trust.h"

namespace halvane::net {

namespace {

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// What one exchange has received so far, and when a byte last moved.
struct Exchange {
  HttpResponse answer;
  curl_off_t header_bytes = 0;
  curl_off_t moved = 0;  // body bytes both ways plus header bytes, as last seen
  std::chrono::steady_clock::time_point last_moved = std::chrono::steady_clock::now();
  std::chrono::milliseconds idle_limit{0};
  bool idled = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* exchange = static_cast<Exchange*>(user);
  exchange->header_bytes += static_cast<curl_off_t>(size * count);
  std::string line(data, size * count);
  size_t colon = line.find(':');
  if (colon != std::string::npos) {
    std::string value = line.substr(colon + 1);
    size_t first = value.find_first_not_of(" \t");
    size_t last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    exchange->answer.headers.emplace_back(line.substr(0, colon), value);
  }
  return size * count;
}

// libcurl calls this at least once a second, also while nothing moves. Any
// change of the counters is a moved byte; header bytes count too, so a peer
// that trickles its headers is not taken for a silent one.
int OnProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* exchange = static_cast<Exchange*>(user);
  auto now = std::chrono::steady_clock::now();
  curl_off_t moved = received + sent + exchange->header_bytes;
  if (moved != exchange->moved) {
    exchange->moved = moved;
    exchange->last_moved = now;
    return 0;
  }
  if (now - exchange->last_moved < exchange->idle_limit) return 0;
  exchange->idled = true;
  return 1;
}

size_t OnReadFile(char* buffer, size_t size, size_t count, void* user) {
  return std::fread(buffer, size, count, static_cast<std::FILE*>(user)) * size;
}

// The system's roots, from where libcurl would read them, and the extra ones.
X509_STORE* BuildRoots(CURL* c, const std::string& extra_pem) {
  X509_STORE* store = X509_STORE_new();
  if (store == nullptr) return nullptr;
  char* ca_file = nullptr;
  char* ca_path = nullptr;
  curl_easy_getinfo(c, CURLINFO_CAINFO, &ca_file);
  curl_easy_getinfo(c, CURLINFO_CAPATH, &ca_path);
  if (ca_file != nullptr) X509_STORE_load_file(store, ca_file);
  if (ca_path != nullptr) X509_STORE_load_path(store, ca_path);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(extra_pem.data(),
                                                                static_cast<int>(extra_pem.size())),
                                                BIO_free);
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    X509_STORE_add_cert(store, cert);
    X509_free(cert);
  }
  ERR_clear_error();  // the end of the PEM text reads as an error
  return store;
}

CURLcode UseRoots(CURL*, void* ssl_ctx, void* store) {
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(ssl_ctx), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

bool HoldsLineBreakOrNul(const std::string& text) {
  return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// A line break would end the header early and let the rest pass as headers
// of its own; a NUL would cut the line short when it is handed to libcurl.
base::Status CheckHeaders(const std::vector<std::pair<std::string, std::string>>& headers) {
  for (const auto& [name, value] : headers) {
    if (HoldsLineBreakOrNul(name))
      return base::Status::Error(base::Code::kInvalidInput, "invalid header field name");
    if (HoldsLineBreakOrNul(value))
      return base::Status::Error(base::Code::kInvalidInput, "invalid header field value for " + name);
  }
  return base::Status::Ok();
}

std::string DurationText(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

std::string OriginOf(const std::string& url) {
  size_t scheme_end = url.find("://");
  size_t start = scheme_end == std::string::npos ? 0 : scheme_end + 3;
  size_t end = url.find_first_of("/?#", start);
  std::string origin = url.substr(0, end);
  size_t at = origin.find('@', start);
  if (at != std::string::npos) origin.erase(start, at + 1 - start);
  return origin;
}

// A proxy variable is the user's choice for this program, read by libcurl
// itself under these names (http_proxy in lower case only).
bool ProxyVariableSet() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    if (!platform::GetEnvOrEmpty(name).empty()) return true;
  }
  return false;
}

// No extra file, or one that cannot be read, adds no trusted root.
std::string ReadPem(const std::string& path) {
  std::string pem;
  if (!path.empty() && !platform::ReadFile(path, &pem).ok()) pem.clear();
  return pem;
}

}  // namespace

CurlHttpClient::CurlHttpClient(const std::string& extra_ca_file) : extra_ca_pem_(ReadPem(extra_ca_file)) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

CurlHttpClient::~CurlHttpClient() {
  X509_STORE_free(static_cast<X509_STORE*>(roots_));
  curl_global_cleanup();
}

// Every exchange shares one store: parsing the system's bundle anew costs
// milliseconds of CPU per exchange, and with many exchanges at once their
// connect time. Returns a reference the caller frees.
void* CurlHttpClient::SharedRoots(void* curl) const {
  base::MutexLock lock(&roots_mutex_);
  if (roots_ == nullptr) roots_ = BuildRoots(static_cast<CURL*>(curl), extra_ca_pem_);
  if (roots_ != nullptr) X509_STORE_up_ref(static_cast<X509_STORE*>(roots_));
  return roots_;
}

base::Status CurlHttpClient::Fetch(const HttpRequest& request, HttpResponse* response) const {
  if (base::Status s = CheckHeaders(request.headers); !s.ok()) {
    return base::Status::Error(s.code(), request.method + " " + OriginOf(request.url) + ": " + s.text());
  }
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return base::Status::Error(base::Code::kInternal, "cannot create an HTTP client");
  CURL* c = curl.get();

  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> roots(static_cast<X509_STORE*>(SharedRoots(c)),
                                                                X509_STORE_free);

  Exchange exchange;
  exchange.idle_limit = request.idle_timeout;
  char error_text[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  // Callers escape "." and ".." segments themselves; a normalised path could
  // still climb out of the place a value was put in.
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &exchange.answer.body);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &exchange);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  if (roots) {
    // libcurl then loads no roots of its own; the shared store takes their place.
    curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, UseRoots);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, roots.get());
  }
  if (platform::UseSystemCertificates()) {
    // libcurl adds the system store's roots to the connection's store, the
    // shared one; a root the store already holds is skipped.
    curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
  }
  std::optional<std::string> system_proxy;
  if (!ProxyVariableSet()) system_proxy = platform::SystemProxyFor(request.url);
  if (system_proxy) curl_easy_setopt(c, CURLOPT_PROXY, system_proxy->c_str());
  if (request.timeout) {
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  }
  if (request.digest_login) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_DIGEST);
    curl_easy_setopt(c, CURLOPT_USERNAME, request.digest_login->first.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, request.digest_login->second.c_str());
  }

  std::unique_ptr<curl_slist, SlistDeleter> headers;
  for (const auto& [name, value] : request.headers) {
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  }

  platform::File upload;
  if (request.body_file) {
    if (base::Status opened = platform::OpenFile(*request.body_file, "rb", &upload); !opened.ok()) return opened;
    std::fseek(upload.get(), 0, SEEK_END);
    long size = std::ftell(upload.get());
    std::fseek(upload.get(), 0, SEEK_SET);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, OnReadFile);
    curl_easy_setopt(c, CURLOPT_READDATA, upload.get());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
    // libcurl would otherwise wait for "100 Continue" before sending a large body.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
  } else if (request.method == "POST" || !request.body.empty()) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  if (request.omit_content_type) {
    headers.reset(curl_slist_append(headers.release(), "Content-Type:"));
  }
  if (request.method != "GET" && request.method != "POST") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

  CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    std::string text = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
    // libcurl would only say that a callback ended the exchange.
    if (exchange.idled) text = "no byte moved for " + DurationText(request.idle_timeout);
    // The path may carry a token, so the error names only scheme, host and port.
    return base::Status::Error(base::Code::kNetwork, request.method + " " + OriginOf(request.url) + ": " + text);
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &exchange.answer.status);
  *response = std::move(exchange.answer);
  return base::Status::Ok();
}

}  // namespace halvane::net
