#include "platform/proxy_list.h"

#include <vector>

#include "base/ascii.h"

namespace halvane::platform {

namespace {

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  std::string item;
  // The added ";" ends the last item; runs of separators yield no empty items.
  for (char c : list + ";") {
    if (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  return items;
}

struct Target {
  std::string scheme;
  std::string host;  // lower case; an IPv6 address without its brackets
  std::string port;  // as written; empty when the URL names none
};

Target ParseUrl(const std::string& url) {
  Target target;
  size_t start = 0;
  if (size_t colon = url.find("://"); colon != std::string::npos) {
    target.scheme = base::AsciiLowered(url.substr(0, colon));
    start = colon + 3;
  }
  std::string authority = url.substr(start, url.find_first_of("/?#", start) - start);
  if (size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority.front() == '[') {
    size_t close = authority.find(']');
    target.host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos && close + 1 < authority.size() && authority[close + 1] == ':')
      target.port = authority.substr(close + 2);
  } else if (size_t colon = authority.find(':'); colon != std::string::npos) {
    target.host = authority.substr(0, colon);
    target.port = authority.substr(colon + 1);
  } else {
    target.host = authority;
  }
  target.host = base::AsciiLowered(target.host);
  return target;
}

bool WildcardMatch(const std::string& pattern, const std::string& text) {
  // Classic two-pointer match with backtracking to the last '*'.
  size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      // Lets the last "*" take one more character and retries. For "*.example" and "a.b.example"
      // the first dot fits, "e" fails against "b", and the retries go on to the second dot, where
      // the rest matches.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up here, so anything left of the pattern but stars is a mismatch.
  return p == pattern.size();
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

bool Bypassed(const Target& target, const std::string& bypass) {
  if (IsLoopback(target.host)) return true;
  for (std::string pattern : Split(base::AsciiLowered(bypass))) {
    if (pattern == "<local>") {
      if (target.host.find_first_of(".:") == std::string::npos) return true;
      continue;
    }
    if (size_t colon = pattern.find("://"); colon != std::string::npos) {
      if (pattern.substr(0, colon) != target.scheme) continue;
      pattern.erase(0, colon + 3);
    }
    if (WildcardMatch(pattern, target.host)) return true;
    if (!target.port.empty() && WildcardMatch(pattern, target.host + ":" + target.port)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> PickProxy(const std::string& url, const std::string& proxies,
                                     const std::string& bypass) {
  Target target = ParseUrl(url);
  if (Bypassed(target, bypass)) return std::nullopt;
  std::optional<std::string> for_scheme, for_all, socks;
  for (const std::string& entry : Split(proxies)) {
    size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      if (!for_all) for_all = entry;
      continue;
    }
    std::string scheme = base::AsciiLowered(entry.substr(0, equals));
    std::string proxy = entry.substr(equals + 1);
    if (proxy.empty()) continue;
    if (scheme == target.scheme && !for_scheme) for_scheme = proxy;
    if (scheme == "socks" && !socks) socks = proxy.find("://") == std::string::npos ? "socks4://" + proxy : proxy;
  }
  if (for_scheme) return for_scheme;
  if (for_all) return for_all;
  return socks;
}

}  // namespace halvane::platform
