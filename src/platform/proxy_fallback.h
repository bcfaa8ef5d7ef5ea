#ifndef VELMO_PLATFORM_PROXY_FALLBACK_H_
#define VELMO_PLATFORM_PROXY_FALLBACK_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// WinHTTP's error codes for a server or proxy that could not be reached,
// kept here so the choice below can be tested without the Windows headers
// (http_win.cc checks them against the SDK).
inline constexpr uint32_t kHttpErrorTimeout = 12002;
inline constexpr uint32_t kHttpErrorNameNotResolved = 12007;
inline constexpr uint32_t kHttpErrorCannotConnect = 12029;
inline constexpr uint32_t kHttpErrorAutoProxyService = 12178;
inline constexpr uint32_t kHttpErrorBadAutoProxyScript = 12166;
inline constexpr uint32_t kHttpErrorUnableToDownloadScript = 12167;
inline constexpr uint32_t kHttpErrorAutodetectionFailed = 12180;

// The step of a request that failed, as far as the choice of a proxy cares.
enum class HttpFailureStage {
  kBeforeSend,  // session, connection and request handles: nothing was sent
  kSend,        // WinHttpSendRequest: name look-up, connect, handshake, send
  kAfterSend,   // the response: the server or proxy was reached
};

// Whether a failure means the route never reached the server, so another
// route may be tried. Only the send step connects; a time-out after it is a
// slow server, which another route would not make faster.
bool calls_for_other_route(HttpFailureStage stage, uint32_t code);

// Where a request's route came from.
enum class ProxySource {
  kSystemDefault,  // WinHTTP's default: no proxy, or the machine's setting
  kScriptUrl,      // the user's automatic configuration script
  kAutoDetect,     // a script found by automatic detection (WPAD)
  kNamedProxy,     // the proxy named in the user's settings
};

// How the run log names a source ("系统默认设置", "自动配置脚本", ...).
const char* proxy_source_text(ProxySource source);

// The user's proxy settings, as WinHttpGetIEProxyConfigForCurrentUser
// reports them; empty strings when absent.
struct UserProxyConfig {
  bool auto_detect = false;
  std::string script_url;
  std::string proxy;
  std::string bypass;
};

// The routes to try, in order: `first` (the one that worked last in this
// process), then the system default, the script, automatic detection and
// the named proxy, each only when the settings have it and once.
std::vector<ProxySource> proxy_candidates(const UserProxyConfig& config, ProxySource first);

// How one request goes out.
struct ProxyRoute {
  enum class Kind { kSystemDefault, kDirect, kNamed };
  Kind kind = Kind::kSystemDefault;
  std::string proxy;   // kNamed: WinHTTP's proxy list ("host:port", ...)
  std::string bypass;  // kNamed: hosts WinHTTP itself sends directly
};

// The named proxy of the settings for `host`: direct when the bypass list
// names the host; nothing when the settings name no proxy.
std::optional<ProxyRoute> named_proxy_route(const UserProxyConfig& config, const std::string& host);

}  // namespace velmo

#endif  // VELMO_PLATFORM_PROXY_FALLBACK_H_
