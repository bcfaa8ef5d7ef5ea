#include "platform/win/user_proxy_win.h"

#include <windows.h>

#include <winhttp.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/http.h"
#include "platform/win/handles.h"
#include "platform/win/wide.h"

namespace velmo {

namespace {

UserProxySystem g_scripted_user_proxy_system;

std::string take_global_string(LPWSTR text) {
  if (text == nullptr) {
    return {};
  }
  std::string value = from_wide(text);
  ::GlobalFree(text);
  return value;
}

UserProxyConfig system_user_proxy_config() {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie{};
  if (!::WinHttpGetIEProxyConfigForCurrentUser(&ie)) {
    return {};
  }
  UserProxyConfig config;
  config.auto_detect = ie.fAutoDetect != FALSE;
  config.script_url = take_global_string(ie.lpszAutoConfigUrl);
  config.proxy = take_global_string(ie.lpszProxy);
  config.bypass = take_global_string(ie.lpszProxyBypass);
  return config;
}

// The answer of WinHttpGetProxyForUrl, its strings freed.
std::optional<ProxyRoute> ask_proxy_for_url(const std::wstring& url,
                                            ProxySource source,
                                            const std::wstring& script_url) {
  const std::wstring agent = to_wide(kUserAgent);
  UniqueInternet session(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NO_PROXY,
                                       WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) {
    return std::nullopt;
  }
  WINHTTP_AUTOPROXY_OPTIONS options{};
  if (source == ProxySource::kScriptUrl) {
    options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = script_url.c_str();
  } else {
    options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  // Downloading the script is never a reason to send the user's logon.
  options.fAutoLogonIfChallenged = FALSE;
  WINHTTP_PROXY_INFO info{};
  if (!::WinHttpGetProxyForUrl(session.get(), url.c_str(), &options, &info)) {
    return std::nullopt;
  }
  const std::string proxy = take_global_string(info.lpszProxy);
  const std::string bypass = take_global_string(info.lpszProxyBypass);
  if (info.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || proxy.empty()) {
    return ProxyRoute{.kind = ProxyRoute::Kind::kDirect, .proxy = {}, .bypass = {}};
  }
  return ProxyRoute{.kind = ProxyRoute::Kind::kNamed, .proxy = proxy, .bypass = bypass};
}

// Shared by the caller and the discovery thread: whichever lets go last
// frees it, so a thread that overruns the deadline touches nothing of the
// caller's.
struct DiscoveryHandOver {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::optional<ProxyRoute> route;
};

// Finding a proxy makes the system's HTTP stack load helpers of its own by
// bare name (iphlpapi for the network's interfaces, dnsapi for the
// detection's name look-ups). Windows takes them from System32 under this
// process's default directories; some stacks resolve such names by the
// folder the program was started from, which may be the user's Downloads.
// Loaded here from System32 first, the bare name finds them already loaded.
// They stay loaded: a discovery thread that overran its deadline may still
// use them.
void preload_proxy_discovery_helpers() {
  for (const wchar_t* name : {L"iphlpapi.dll", L"dnsapi.dll"}) {
    (void)::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
}

std::optional<ProxyRoute> system_discover_proxy_route(const ProxyDiscovery& discovery) {
  preload_proxy_discovery_helpers();
  auto hand_over = std::make_shared<DiscoveryHandOver>();
  std::thread([hand_over, url = to_wide(discovery.url), source = discovery.source,
               script_url = to_wide(discovery.script_url)] {
    std::optional<ProxyRoute> route = ask_proxy_for_url(url, source, script_url);
    const std::lock_guard lock(hand_over->mutex);
    hand_over->route = std::move(route);
    hand_over->finished = true;
    hand_over->done.notify_one();
  }).detach();
  std::unique_lock lock(hand_over->mutex);
  if (!hand_over->done.wait_until(lock, discovery.deadline, [&] { return hand_over->finished; })) {
    return std::nullopt;
  }
  return std::move(hand_over->route);
}

}  // namespace

UserProxyConfig read_user_proxy_config() {
  if (g_scripted_user_proxy_system.read_config != nullptr) {
    return g_scripted_user_proxy_system.read_config();
  }
  return system_user_proxy_config();
}

std::optional<ProxyRoute> discover_proxy_route(const ProxyDiscovery& discovery) {
  if (g_scripted_user_proxy_system.discover != nullptr) {
    return g_scripted_user_proxy_system.discover(discovery);
  }
  return system_discover_proxy_route(discovery);
}

UserProxySystem set_user_proxy_system_for_testing(UserProxySystem system) {
  return std::exchange(g_scripted_user_proxy_system, system);
}

}  // namespace velmo
