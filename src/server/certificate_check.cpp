#include "server/certificate_check.h"

#include <cstdio>
#include <ctime>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace halvane::server {

namespace ssl = boost::asio::ssl;
using std::chrono::system_clock;

namespace {

std::string Text(const ASN1_STRING* text) {
  return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
          static_cast<size_t>(ASN1_STRING_length(text))};
}

// The DNS names among the alternative names, or the common name when there are none.
std::string NamesOf(X509* certificate) {
  std::string names;
  auto add = [&names](const std::string& name) { names += (names.empty() ? "" : ", ") + name; };
  auto* alternatives =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
  for (int i = 0; i < sk_GENERAL_NAME_num(alternatives); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives, i);
    if (name->type == GEN_DNS) add(Text(name->d.dNSName));
  }
  GENERAL_NAMES_free(alternatives);
  if (!names.empty()) return names;
  X509_NAME* subject = X509_get_subject_name(certificate);
  int common = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (common >= 0) add(Text(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, common))));
  return names.empty() ? "no name" : names;
}

std::string CountOfDays(int days) { return days == 1 ? "1 day" : std::to_string(days) + " days"; }

}  // namespace

std::optional<Expiry> ExpiryOf(ssl::context& context, system_clock::time_point now) {
  using namespace std::chrono;
  X509* certificate = SSL_CTX_get0_certificate(context.native_handle());
  std::tm end{};
  if (certificate == nullptr || ASN1_TIME_to_tm(X509_get0_notAfter(certificate), &end) != 1) return std::nullopt;
  sys_days end_day = year{end.tm_year + 1900} / month{static_cast<unsigned>(end.tm_mon + 1)} /
                     day{static_cast<unsigned>(end.tm_mday)};
  system_clock::time_point end_time = end_day + hours{end.tm_hour} + minutes{end.tm_min} + seconds{end.tm_sec};
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", end.tm_year + 1900, end.tm_mon + 1, end.tm_mday);
  return Expiry{end_time, date, static_cast<int>((end_day - floor<days>(now)).count()), end_time < now};
}

std::string DescribeExpiry(const Expiry& expiry) {
  if (expiry.expired) {
    return "expired on " + expiry.date + " (" +
           (expiry.days_left == 0 ? "today" : CountOfDays(-expiry.days_left) + " ago") + ")";
  }
  return "expires on " + expiry.date + " (" +
         (expiry.days_left == 0 ? "today" : "in " + CountOfDays(expiry.days_left)) + ")";
}

base::Status CheckHost(ssl::context& context, const std::string& host) {
  X509* certificate = SSL_CTX_get0_certificate(context.native_handle());
  if (certificate == nullptr) return base::Status::Error(base::Code::kTls, "TLS certificate: none loaded");
  if (X509_check_host(certificate, host.data(), host.size(), 0, nullptr) == 1) return base::Status::Ok();
  return base::Status::Error(base::Code::kTls,
                             "TLS certificate is not valid for " + host + ": it is for " + NamesOf(certificate));
}

std::vector<base::Status> CertificateWarnings(ssl::context& context, const std::string& host,
                                              system_clock::time_point now) {
  std::vector<base::Status> warnings;
  std::optional<Expiry> expiry = ExpiryOf(context, now);
  if (!expiry) return warnings;
  if (expiry->expired || expiry->days_left <= kExpiryWarningDays) {
    warnings.push_back(
        base::Status::Error(base::Code::kTls, "TLS certificate for " + host + " " + DescribeExpiry(*expiry)));
  }
  if (base::Status wrong_host = CheckHost(context, host); !wrong_host.ok()) {
    warnings.push_back(
        base::Status::Error(base::Code::kTls, wrong_host.text() + "; it " + DescribeExpiry(*expiry)));
  }
  return warnings;
}

}  // namespace halvane::server
