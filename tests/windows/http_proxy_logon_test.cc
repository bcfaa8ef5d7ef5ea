// A proxy of the user's settings that asks who we are. The assistant may
// answer it only with the logged-on user's identity, through Negotiate or
// NTLM, and only when the user's own settings named the proxy. The real
// WinHTTP stack talks to a challenging proxy on loopback; only the call that
// hands over the logon is scripted (it needs a domain logon), and the
// script stands in for the token with a header the proxy accepts.
#include <gtest/gtest.h>

#include <windows.h>

#include <winhttp.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "challenging_proxy.h"
#include "plain_policy_request.h"
#include "platform/http.h"
#include "platform/proxy_memory.h"
#include "platform/win/proxy_logon_win.h"
#include "platform/win/user_proxy_win.h"

namespace velmo {
namespace {

// Nothing listens on port 1 of loopback: the default route is refused and
// the user's settings are consulted. The server is named, not numbered like
// the proxy: Wine's WinHTTP sends a proxy the short request form when the
// two names are equal.
constexpr uint16_t kRefusingPort = 1;
constexpr char kStandInToken[] = "Negotiate c3RhbmQtaW4tdG9rZW4=";
constexpr char kPasswordMessage[] =
    "代理服务器 127.0.0.1 需要用户名和密码，安装助手不会发送密码。请联系网络管理员。";
constexpr char kDefaultRouteMessage[] = "发送失败，错误码 12029。";

struct CredentialsCall {
  DWORD targets;
  DWORD scheme;
  bool user_name_given;
  bool password_given;
};

std::vector<CredentialsCall> g_calls;
uint16_t g_proxy_port = 0;

BOOL WINAPI record_and_stand_in(HINTERNET request,
                                DWORD targets,
                                DWORD scheme,
                                LPCWSTR user_name,
                                LPCWSTR password,
                                LPVOID /*reserved*/) {
  g_calls.push_back({targets, scheme, user_name != nullptr, password != nullptr});
  const std::wstring header = L"Proxy-Authorization: Negotiate c3RhbmQtaW4tdG9rZW4=";
  return ::WinHttpAddRequestHeaders(request, header.c_str(), static_cast<DWORD>(-1),
                                    WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE);
}

std::string proxy_address() {
  return "127.0.0.1:" + std::to_string(g_proxy_port);
}

UserProxyConfig named_proxy_settings() {
  return UserProxyConfig{
      .auto_detect = false, .script_url = {}, .proxy = proxy_address(), .bypass = {}};
}

UserProxyConfig script_settings() {
  return UserProxyConfig{
      .auto_detect = false, .script_url = "http://pac.invalid/p.pac", .proxy = {}, .bypass = {}};
}

UserProxyConfig detection_settings() {
  return UserProxyConfig{.auto_detect = true, .script_url = {}, .proxy = {}, .bypass = {}};
}

// The script and detection both name the challenging proxy.
std::optional<ProxyRoute> discover_challenging_proxy(const ProxyDiscovery&) {
  return ProxyRoute{.kind = ProxyRoute::Kind::kNamed, .proxy = proxy_address(), .bypass = {}};
}

HttpRequest policy_request() {
  return test::plain_policy_request("localhost", kRefusingPort);
}

struct LogonCase {
  const char* name;
  UserProxyConfig (*settings)();
  std::vector<std::string> offered;
  bool proxy_accepts_token;
  // The scheme handed to WinHTTP; nothing when the logon must not be offered.
  std::optional<DWORD> answered_with;
  // The status that came through, or the message of the failure.
  std::optional<uint32_t> status;
  const char* message;
  size_t requests;
  ProxySource remembered;
};

void PrintTo(const LogonCase& c, std::ostream* os) {
  *os << c.name;
}

class HttpProxyLogonTest : public testing::TestWithParam<LogonCase> {
 protected:
  void SetUp() override {
    g_calls.clear();
    remember_proxy_source(ProxySource::kSystemDefault);
  }
  void TearDown() override { remember_proxy_source(ProxySource::kSystemDefault); }
};

TEST_P(HttpProxyLogonTest, AnswersOnlyWithTheLogonAndOnlyWhereTheUserSaidSo) {
  const LogonCase& c = GetParam();
  ChallengingProxy proxy(c.offered, c.proxy_accepts_token ? kStandInToken : "");
  ASSERT_NE(proxy.port(), 0);
  g_proxy_port = proxy.port();
  ScopedUserProxySystem scripted(
      {.read_config = c.settings, .discover = discover_challenging_proxy});
  ScopedSetCredentialsCall logon(record_and_stand_in);

  {
    auto response = open_http(policy_request());
    if (c.status) {
      ASSERT_TRUE(response.has_value()) << response.error();
      EXPECT_EQ((*response)->status(), *c.status);
    } else {
      ASSERT_FALSE(response.has_value());
      EXPECT_EQ(response.error(), c.message);
    }
  }
  if (c.answered_with) {
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].targets, static_cast<DWORD>(WINHTTP_AUTH_TARGET_PROXY));
    EXPECT_EQ(g_calls[0].scheme, *c.answered_with);
    EXPECT_FALSE(g_calls[0].user_name_given);
    EXPECT_FALSE(g_calls[0].password_given);
  } else {
    EXPECT_TRUE(g_calls.empty());
  }
  const std::vector<std::string> requests = proxy.requests();
  ASSERT_EQ(requests.size(), c.requests);
  EXPECT_NE(requests[0].find("GET http://localhost:1/v1/bootstrap "), std::string::npos)
      << requests[0];
  // The first request of each route says nothing of the user; only the
  // stand-in for the logon's token ever follows it.
  EXPECT_EQ(header_value(requests[0], "Proxy-Authorization"), "");
  for (const std::string& request : requests) {
    const std::string sent = header_value(request, "Proxy-Authorization");
    EXPECT_TRUE(sent.empty() || sent == kStandInToken) << request;
    EXPECT_EQ(header_value(request, "Authorization"), "") << request;
  }
  EXPECT_EQ(remembered_proxy_source(), c.remembered);
}

const std::vector<std::string> kEveryScheme = {"Negotiate", "NTLM", "Basic realm=\"corp\""};

INSTANTIATE_TEST_SUITE_P(
    Challenges,
    HttpProxyLogonTest,
    testing::Values(LogonCase{"NamedProxyGetsNegotiate", named_proxy_settings, kEveryScheme, true,
                              WINHTTP_AUTH_SCHEME_NEGOTIATE, 200, "", 2, ProxySource::kNamedProxy},
                    LogonCase{"NamedProxyOfferingNtlmGetsNtlm",
                              named_proxy_settings,
                              {"Basic realm=\"corp\"", "NTLM"},
                              true,
                              WINHTTP_AUTH_SCHEME_NTLM,
                              200,
                              "",
                              2,
                              ProxySource::kNamedProxy},
                    LogonCase{"ScriptsProxyGetsNegotiate", script_settings, kEveryScheme, true,
                              WINHTTP_AUTH_SCHEME_NEGOTIATE, 200, "", 2, ProxySource::kScriptUrl},
                    LogonCase{"BasicOnlyIsNamedAndToldNothing",
                              named_proxy_settings,
                              {"Basic realm=\"corp\""},
                              true,
                              std::nullopt,
                              std::nullopt,
                              kPasswordMessage,
                              1,
                              ProxySource::kSystemDefault},
                    LogonCase{"DigestOnlyIsNamedAndToldNothing",
                              named_proxy_settings,
                              {"Digest realm=\"corp\", nonce=\"abc\""},
                              true,
                              std::nullopt,
                              std::nullopt,
                              kPasswordMessage,
                              1,
                              ProxySource::kSystemDefault},
                    LogonCase{"RefusedLogonEndsInThePasswordMessage", named_proxy_settings,
                              kEveryScheme, false, WINHTTP_AUTH_SCHEME_NEGOTIATE, std::nullopt,
                              kPasswordMessage, 2, ProxySource::kSystemDefault},
                    // Whoever answers automatic detection on this network may be
                    // anybody: it learns nothing, and the default route's failure is
                    // what the user reads.
                    LogonCase{"DetectedProxyGetsNothing", detection_settings, kEveryScheme, true,
                              std::nullopt, std::nullopt, kDefaultRouteMessage, 1,
                              ProxySource::kSystemDefault}),
    [](const testing::TestParamInfo<LogonCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo
