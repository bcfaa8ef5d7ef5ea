#ifndef VELMO_PLATFORM_PROXY_CREDENTIALS_H_
#define VELMO_PLATFORM_PROXY_CREDENTIALS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/proxy_fallback.h"

namespace velmo {

// WinHTTP's authentication scheme bits (WINHTTP_AUTH_SCHEME_*), kept here so
// the choice can be tested without the Windows headers.
inline constexpr uint32_t kAuthSchemeBasic = 0x00000001;
inline constexpr uint32_t kAuthSchemeNtlm = 0x00000002;
inline constexpr uint32_t kAuthSchemePassport = 0x00000004;
inline constexpr uint32_t kAuthSchemeDigest = 0x00000008;
inline constexpr uint32_t kAuthSchemeNegotiate = 0x00000010;

// Whether a proxy from this source may receive the logged-on user's
// credentials. Only proxies the user's own settings name, directly or
// through their script, are trusted: automatic detection takes its answer
// from whoever answers WPAD on the network, and the system default is not
// the user's choice.
bool may_offer_logon_credentials(ProxySource source);

// The integrated scheme to answer a proxy's challenge with, Negotiate
// before NTLM; nothing when the proxy offers only schemes that need a
// password (Basic, Digest, Passport), which the assistant never sends.
std::optional<uint32_t> integrated_scheme(uint32_t offered_schemes);

// The host of the first proxy in a WinHTTP proxy list ("host:port",
// "http=host:port;https=other:port", "http://host:port"), for messages.
std::string first_proxy_host(std::string_view proxy_list);

// The message for a proxy that wants a user name and password.
std::string proxy_needs_password_message(std::string_view proxy_host);

}  // namespace velmo

#endif  // VELMO_PLATFORM_PROXY_CREDENTIALS_H_
