// The fallback to the user's proxy settings through the real WinHTTP stack,
// with the settings and the scripts' answers scripted. Every route leads to
// a closed loopback port, so the order of the routes, the deadline they are
// given and the message of the failure show without any server.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "plain_policy_request.h"
#include "platform/http.h"
#include "platform/proxy_memory.h"
#include "platform/win/user_proxy_win.h"

namespace velmo {
namespace {

// Nothing listens on port 1 of loopback: every connection is refused.
constexpr uint16_t kClosedPort = 1;

struct Asked {
  ProxySource source;
  std::string url;
  std::string script_url;
  std::chrono::steady_clock::time_point deadline;
};

std::vector<Asked> g_asked;

UserProxyConfig every_setting() {
  return UserProxyConfig{.auto_detect = true,
                         .script_url = "http://pac.invalid/proxy.pac",
                         .proxy = "127.0.0.1:1",
                         .bypass = ""};
}

UserProxyConfig no_setting() {
  return UserProxyConfig{};
}

// The script names a closed proxy; detection finds nothing.
std::optional<ProxyRoute> record_discovery(const ProxyDiscovery& discovery) {
  g_asked.push_back({discovery.source, discovery.url, discovery.script_url, discovery.deadline});
  if (discovery.source == ProxySource::kScriptUrl) {
    return ProxyRoute{.kind = ProxyRoute::Kind::kNamed, .proxy = "127.0.0.1:1", .bypass = {}};
  }
  return std::nullopt;
}

HttpRequest closed_port_request() {
  return test::plain_policy_request("127.0.0.1", kClosedPort);
}

class HttpProxyFallbackTest : public testing::Test {
 protected:
  void SetUp() override {
    g_asked.clear();
    remember_proxy_source(ProxySource::kSystemDefault);
  }
  void TearDown() override { remember_proxy_source(ProxySource::kSystemDefault); }
};

TEST_F(HttpProxyFallbackTest, TriesScriptThenDetectionAndReportsTheDefaultRoutesMessage) {
  ScopedUserProxySystem scripted({.read_config = every_setting, .discover = record_discovery});
  const auto before = std::chrono::steady_clock::now();
  auto response = open_http(closed_port_request());
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "发送失败，错误码 12029。");
  ASSERT_EQ(g_asked.size(), 2u);
  EXPECT_EQ(g_asked[0].source, ProxySource::kScriptUrl);
  EXPECT_EQ(g_asked[0].script_url, "http://pac.invalid/proxy.pac");
  EXPECT_EQ(g_asked[0].url, "http://127.0.0.1:1/v1/bootstrap");
  EXPECT_EQ(g_asked[1].source, ProxySource::kAutoDetect);
  for (const Asked& asked : g_asked) {
    EXPECT_GT(asked.deadline, before);
    EXPECT_LE(asked.deadline, std::chrono::steady_clock::now() + kProxyDiscoveryLimit);
  }
  EXPECT_EQ(remembered_proxy_source(), ProxySource::kSystemDefault);
}

TEST_F(HttpProxyFallbackTest, APassedDeadlineAsksNoScript) {
  ScopedUserProxySystem scripted({.read_config = every_setting, .discover = record_discovery});
  HttpRequest request = closed_port_request();
  request.proxy_discovery_deadline = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  auto response = open_http(request);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "发送失败，错误码 12029。");
  EXPECT_TRUE(g_asked.empty());
}

TEST_F(HttpProxyFallbackTest, WithoutSettingsOnlyTheDefaultRouteIsTried) {
  ScopedUserProxySystem scripted({.read_config = no_setting, .discover = record_discovery});
  auto response = open_http(closed_port_request());
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "发送失败，错误码 12029。");
  EXPECT_TRUE(g_asked.empty());
}

// A remembered route that fails is followed by the default, whose message
// is the one reported.
TEST_F(HttpProxyFallbackTest, RememberedRouteComesFirstAndTheDefaultStillSpeaks) {
  ScopedUserProxySystem scripted({.read_config = every_setting, .discover = record_discovery});
  remember_proxy_source(ProxySource::kAutoDetect);
  auto response = open_http(closed_port_request());
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "发送失败，错误码 12029。");
  ASSERT_EQ(g_asked.size(), 2u);
  EXPECT_EQ(g_asked[0].source, ProxySource::kAutoDetect);
  EXPECT_EQ(g_asked[1].source, ProxySource::kScriptUrl);
}

}  // namespace
}  // namespace velmo
