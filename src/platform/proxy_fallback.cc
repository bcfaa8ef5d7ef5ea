/*
 * Supplies the route choice for requests. calls_for_other_route says whether a failure allows
 * another route, and proxy_candidates orders the routes the settings offer. named_proxy_route
 * turns the named proxy and bypass list into one host's route.
 */
#include "platform/proxy_fallback.h"

#include <algorithm>

#include "platform/proxy_bypass.h"

namespace velmo {

bool calls_for_other_route(HttpFailureStage stage, uint32_t code) {
  if (stage != HttpFailureStage::kSend) {
    return false;
  }
  switch (code) {
    case kHttpErrorTimeout:
    case kHttpErrorNameNotResolved:
    case kHttpErrorCannotConnect:
    case kHttpErrorAutoProxyService:
    case kHttpErrorBadAutoProxyScript:
    case kHttpErrorUnableToDownloadScript:
    case kHttpErrorAutodetectionFailed:
      return true;
    default:
      return false;
  }
}

std::vector<ProxySource> proxy_candidates(const UserProxyConfig& config, ProxySource first) {
  // The system default is always offered; the other sources follow in a fixed order, each only
  // when its setting is present.
  std::vector<ProxySource> available = {ProxySource::kSystemDefault};
  if (!config.script_url.empty()) {
    available.push_back(ProxySource::kScriptUrl);
  }
  if (config.auto_detect) {
    available.push_back(ProxySource::kAutoDetect);
  }
  if (!config.proxy.empty()) {
    available.push_back(ProxySource::kNamedProxy);
  }
  // A remembered route the settings no longer offer is not tried.
  const auto remembered = std::find(available.begin(), available.end(), first);
  if (remembered != available.end()) {
    // Rotating the single element moves the remembered source to the front and keeps the rest in
    // order. With {default, script, named} and first = named, the list becomes {named, default,
    // script}.
    std::rotate(available.begin(), remembered, remembered + 1);
  }
  return available;
}

std::optional<ProxyRoute> named_proxy_route(const UserProxyConfig& config,
                                            const std::string& host) {
  if (config.proxy.empty()) {
    return std::nullopt;
  }
  if (host_bypasses_proxy(config.bypass, host)) {
    // A bypassed host goes direct rather than through the system default.
    return ProxyRoute{.kind = ProxyRoute::Kind::kDirect, .proxy = {}, .bypass = {}};
  }
  return ProxyRoute{.kind = ProxyRoute::Kind::kNamed, .proxy = config.proxy, .bypass = {}};
}

const char* proxy_source_text(ProxySource source) {
  switch (source) {
    case ProxySource::kSystemDefault:
      return "系统默认设置";
    case ProxySource::kScriptUrl:
      return "用户的自动配置脚本";
    case ProxySource::kAutoDetect:
      return "自动检测的代理脚本";
    case ProxySource::kNamedProxy:
      return "用户设置的代理服务器";
  }
  return "未知的代理设置";
}

}  // namespace velmo
