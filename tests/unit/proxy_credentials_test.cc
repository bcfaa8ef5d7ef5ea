/*
 * Tests the helpers that decide which proxies may be offered logon credentials, which auth scheme
 * to answer with, which proxy host to name and the message shown when a proxy wants a password.
 */
#include "platform/proxy_credentials.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace velmo {
namespace {

TEST(ProxyCredentialsTest, OnlyProxiesOfTheUsersOwnSettingsGetLogonCredentials) {
  // A named proxy or a script URL from the user's own settings may receive logon credentials;
  // auto-detection and the system default may not.
  EXPECT_TRUE(may_offer_logon_credentials(ProxySource::kNamedProxy));
  EXPECT_TRUE(may_offer_logon_credentials(ProxySource::kScriptUrl));
  EXPECT_FALSE(may_offer_logon_credentials(ProxySource::kAutoDetect));
  EXPECT_FALSE(may_offer_logon_credentials(ProxySource::kSystemDefault));
}

TEST(ProxyCredentialsTest, AnswersOnlyWithIntegratedSchemes) {
  struct Case {
    uint32_t offered;
    std::optional<uint32_t> chosen;
  };
  // When both integrated schemes are offered, Negotiate wins over NTLM; Basic, Digest and Passport
  // alone or together, or nothing offered, give no answer.
  const Case cases[] = {
      {0, std::nullopt},
      {kAuthSchemeBasic, std::nullopt},
      {kAuthSchemeDigest, std::nullopt},
      {kAuthSchemePassport, std::nullopt},
      {kAuthSchemeBasic | kAuthSchemeDigest, std::nullopt},
      {kAuthSchemeNtlm, kAuthSchemeNtlm},
      {kAuthSchemeNegotiate, kAuthSchemeNegotiate},
      {kAuthSchemeNtlm | kAuthSchemeNegotiate, kAuthSchemeNegotiate},
      {kAuthSchemeBasic | kAuthSchemeNtlm, kAuthSchemeNtlm},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(integrated_scheme(c.offered), c.chosen) << "offered " << c.offered;
  }
}

TEST(ProxyCredentialsTest, NamesTheFirstProxyHost) {
  struct Case {
    const char* list;
    const char* host;
  };
  // The first entry is cut at its port. Entries may be split by semicolons or spaces, a scheme
  // prefix or protocol label is dropped, and an IPv6 address keeps its brackets.
  const Case cases[] = {
      {"proxy.corp:3128", "proxy.corp"},
      {"proxy.corp", "proxy.corp"},
      {"127.0.0.1:8888;10.0.0.1:80", "127.0.0.1"},
      {"http=web.corp:80;https=secure.corp:443", "web.corp"},
      {"http://proxy.corp:8080", "proxy.corp"},
      {"[::1]:3128", "[::1]"},
      {"a.corp:1 b.corp:2", "a.corp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_proxy_host(c.list), c.host) << c.list;
  }
}

TEST(ProxyCredentialsTest, PasswordMessageNamesTheProxy) {
  // The host name appears in the message exactly as given.
  EXPECT_EQ(proxy_needs_password_message("proxy.corp"),
            "代理服务器 proxy.corp 需要用户名和密码，安装助手不会发送密码。请联系网络管理员。");
}

}  // namespace
}  // namespace velmo
