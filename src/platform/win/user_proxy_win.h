#ifndef VELMO_PLATFORM_WIN_USER_PROXY_WIN_H_
#define VELMO_PLATFORM_WIN_USER_PROXY_WIN_H_

#include <chrono>
#include <optional>
#include <string>

#include "platform/proxy_fallback.h"
#include "platform/scoped_seam.h"

namespace velmo {

// How long one proxy discovery (a configuration script, or automatic
// detection) may take. WinHttpGetProxyForUrl has no time-out of its own: a
// script server that accepts and never answers would hold the request for
// minutes.
inline constexpr std::chrono::seconds kProxyDiscoveryLimit{4};

// One question to a configuration script or to automatic detection: the
// route for `url`, answered before `deadline` or not at all.
struct ProxyDiscovery {
  ProxySource source = ProxySource::kScriptUrl;  // kScriptUrl or kAutoDetect
  std::string url;
  std::string script_url;  // kScriptUrl only
  std::chrono::steady_clock::time_point deadline;
};

// The process's own user's proxy settings (WinHttpGetIEProxyConfigForCurrentUser);
// nothing configured when they cannot be read.
UserProxyConfig read_user_proxy_config();

// The route the script or detection gives; nothing when it fails or runs
// past the deadline. A discovery that overruns is left to finish on its own
// thread, which owns everything it uses.
std::optional<ProxyRoute> discover_proxy_route(const ProxyDiscovery& discovery);

// Tests script the user's settings and the scripts' answers: a member set
// here replaces the system's call. Nothing in the program sets it.
struct UserProxySystem {
  UserProxyConfig (*read_config)() = nullptr;
  std::optional<ProxyRoute> (*discover)(const ProxyDiscovery& discovery) = nullptr;
};

// Installs the replacements and returns the ones they replace. Not for
// concurrent use with requests: set it before the code under test runs.
UserProxySystem set_user_proxy_system_for_testing(UserProxySystem system);

using ScopedUserProxySystem = ScopedSeam<UserProxySystem, &set_user_proxy_system_for_testing>;

}  // namespace velmo

#endif  // VELMO_PLATFORM_WIN_USER_PROXY_WIN_H_
