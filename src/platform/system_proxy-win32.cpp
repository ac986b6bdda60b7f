/*
 * Reads the current user's proxy settings through WinHTTP at each call and reduces them to one
 * proxy for the URL. A configured script or auto-detection is asked first, and the manual lists
 * serve when that gives no answer. Both routes end in PickProxy, which chooses the entry and
 * applies the bypass list.
 */
#include "platform/system_proxy.h"

#include <windows.h>
#include <winhttp.h>

#include "platform/proxy_list.h"
#include "platform/win32_text.h"

namespace halvane::platform {

namespace {

// Takes a text that WinHTTP allocated, and frees it.
std::string Take(wchar_t* text) {
  // A setting that is not present comes as null and becomes an empty string.
  if (text == nullptr) return {};
  std::string narrow = Narrow(text);
  GlobalFree(text);
  return narrow;
}

struct UserSettings {
  bool auto_detect = false;
  std::string auto_config_url;
  std::string proxy;
  std::string bypass;
};

UserSettings ReadUserSettings() {
  UserSettings settings;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  // On failure the defaults remain: no auto-detection and empty lists, which lead to a direct
  // connection.
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return settings;
  settings.auto_detect = config.fAutoDetect != FALSE;
  settings.auto_config_url = Take(config.lpszAutoConfigUrl);
  settings.proxy = Take(config.lpszProxy);
  settings.bypass = Take(config.lpszProxyBypass);
  return settings;
}

// What the auto-config script or auto-detection answers for the address:
// a proxy list and bypass list, or nullopt when neither answers.
std::optional<std::pair<std::string, std::string>> AutoProxy(const std::wstring& url,
                                                             const UserSettings& settings) {
  HINTERNET session =
      WinHttpOpen(L"halvane", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session == nullptr) return std::nullopt;
  // The options hold only a pointer into this string, so it must outlive the WinHttpGetProxyForUrl
  // call.
  std::wstring script = Widen(settings.auto_config_url);
  WINHTTP_AUTOPROXY_OPTIONS options{};
  if (!script.empty()) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = script.c_str();
  }
  if (settings.auto_detect) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  options.fAutoLogonIfChallenged = TRUE;
  WINHTTP_PROXY_INFO info{};
  std::optional<std::pair<std::string, std::string>> answer;
  if (WinHttpGetProxyForUrl(session, url.c_str(), &options, &info)) {
    // Both texts are taken before the access type is checked, so they are freed whatever the
    // answer is.
    std::string proxy = Take(info.lpszProxy);
    std::string bypass = Take(info.lpszProxyBypass);
    // A script's "DIRECT" answer is an answer too: no proxy.
    if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY) proxy.clear();
    answer.emplace(proxy, bypass);
  }
  WinHttpCloseHandle(session);
  return answer;
}

}  // namespace

std::optional<std::string> SystemProxyFor(const std::string& url) {
  UserSettings settings = ReadUserSettings();
  if (settings.auto_detect || !settings.auto_config_url.empty()) {
    // A "DIRECT" answer is a filled optional with an empty proxy list, so it returns here and does
    // not fall through to the manual proxy.
    if (auto answer = AutoProxy(Widen(url), settings)) return PickProxy(url, answer->first, answer->second);
  }
  return PickProxy(url, settings.proxy, settings.bypass);
}

}  // namespace halvane::platform
