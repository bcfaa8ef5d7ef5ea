/*
 * Holds the proxy authentication choices that need no Windows headers: which route sources may
 * receive the logged-on user's credentials, which integrated scheme answers a challenge, and the
 * host shown in the password message.
 */
#include "platform/proxy_credentials.h"

namespace velmo {

bool may_offer_logon_credentials(ProxySource source) {
  return source == ProxySource::kScriptUrl || source == ProxySource::kNamedProxy;
}

std::optional<uint32_t> integrated_scheme(uint32_t offered_schemes) {
  if ((offered_schemes & kAuthSchemeNegotiate) != 0) {
    return kAuthSchemeNegotiate;
  }
  if ((offered_schemes & kAuthSchemeNtlm) != 0) {
    return kAuthSchemeNtlm;
  }
  return std::nullopt;
}

std::string first_proxy_host(std::string_view proxy_list) {
  // Only the first entry counts. For "http=a:80;https=b:81" the part up to '=' is dropped, giving
  // "a".
  std::string_view entry = proxy_list.substr(0, proxy_list.find_first_of("; "));
  const size_t equals = entry.find('=');
  if (equals != std::string_view::npos) {
    entry.remove_prefix(equals + 1);
  }
  const size_t scheme = entry.find("://");
  if (scheme != std::string_view::npos) {
    entry.remove_prefix(scheme + 3);
  }
  if (entry.starts_with('[')) {
    return std::string(entry.substr(0, entry.find(']') + 1));
  }
  return std::string(entry.substr(0, entry.find(':')));
}

std::string proxy_needs_password_message(std::string_view proxy_host) {
  return "代理服务器 " + std::string(proxy_host) +
         " 需要用户名和密码，安装助手不会发送密码。请联系网络管理员。";
}

}  // namespace velmo
