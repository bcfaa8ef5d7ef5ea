/*
 * Tests how requests fall back to other proxy routes. It covers which failures justify trying
 * another route and the order of candidate routes built from the user's settings and the
 * remembered source. It also checks that the named proxy route honours the bypass list, and checks
 * the stored last route. That stored value is shared state, so its test restores the value before
 * finishing.
 */
#include "platform/proxy_fallback.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/proxy_memory.h"

namespace velmo {
namespace {

TEST(ProxyFallbackTest, OnlyUnreachedServersCallForAnotherRoute) {
  struct Case {
    HttpFailureStage stage;
    uint32_t code;
    bool other_route;
  };
  // Only send-stage failures where no server was reached count. The same codes before or after
  // sending do not, and neither do send-stage failures that come after a server answered.
  const Case cases[] = {
      {HttpFailureStage::kSend, 12007, true},        // name not resolved
      {HttpFailureStage::kSend, 12029, true},        // cannot connect, proxy refused
      {HttpFailureStage::kSend, 12002, true},        // connect time-out
      {HttpFailureStage::kSend, 12166, true},        // bad script
      {HttpFailureStage::kSend, 12167, true},        // script not downloaded
      {HttpFailureStage::kSend, 12178, true},        // auto-proxy service
      {HttpFailureStage::kSend, 12180, true},        // detection failed
      {HttpFailureStage::kSend, 12175, false},       // TLS failure: the server answered
      {HttpFailureStage::kSend, 12157, false},       // secure channel error
      {HttpFailureStage::kSend, 12030, false},       // connection aborted after connecting
      {HttpFailureStage::kAfterSend, 12002, false},  // a slow server
      {HttpFailureStage::kAfterSend, 12029, false},  {HttpFailureStage::kBeforeSend, 12007, false},
      {HttpFailureStage::kBeforeSend, 12029, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calls_for_other_route(c.stage, c.code), c.other_route)
        << "stage " << static_cast<int>(c.stage) << " code " << c.code;
  }
}

// Short aliases keep the table rows on one line.
constexpr ProxySource kDefault = ProxySource::kSystemDefault;
constexpr ProxySource kScript = ProxySource::kScriptUrl;
constexpr ProxySource kDetect = ProxySource::kAutoDetect;
constexpr ProxySource kNamed = ProxySource::kNamedProxy;

TEST(ProxyFallbackTest, CandidatesFollowTheSettingsAndStartWithTheRememberedOne) {
  struct Case {
    const char* name;
    UserProxyConfig config;
    ProxySource first;
    std::vector<ProxySource> expected;
  };
  // Every setting filled in, so all four sources are candidates.
  const UserProxyConfig all{.auto_detect = true,
                            .script_url = "http://wpad.example/proxy.pac",
                            .proxy = "proxy.example:8080",
                            .bypass = "<local>"};
  // The remembered source leads if it is still configured. The rest follow in the order default,
  // script, detection, named, limited to those configured, and a bypass list alone adds none. For
  // example, remembered kNamed with every setting gives kNamed, kDefault, kScript, kDetect.
  const Case cases[] = {
      {"no settings", {}, kDefault, {kDefault}},
      {"every setting", all, kDefault, {kDefault, kScript, kDetect, kNamed}},
      {"named only", {.proxy = "p:1"}, kDefault, {kDefault, kNamed}},
      {"script only", {.script_url = "http://s/p.pac"}, kDefault, {kDefault, kScript}},
      {"detection only", {.auto_detect = true}, kDefault, {kDefault, kDetect}},
      {"bypass alone names no proxy", {.bypass = "*.example"}, kDefault, {kDefault}},
      {"remembered named", all, kNamed, {kNamed, kDefault, kScript, kDetect}},
      {"remembered script", all, kScript, {kScript, kDefault, kDetect, kNamed}},
      {"remembered detection", all, kDetect, {kDetect, kDefault, kScript, kNamed}},
      {"remembered but gone from the settings", {.proxy = "p:1"}, kScript, {kDefault, kNamed}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(proxy_candidates(c.config, c.first), c.expected) << c.name;
  }
}

TEST(ProxyFallbackTest, NamedRouteHonoursTheBypassList) {
  const UserProxyConfig config{.proxy = "proxy.corp:3128", .bypass = "*.corp;<local>"};
  // Outside the bypass list, the named route carries the proxy string unchanged, port included.
  const std::optional<ProxyRoute> outside = named_proxy_route(config, "updates.example.com");
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ(outside->kind, ProxyRoute::Kind::kNamed);
  EXPECT_EQ(outside->proxy, "proxy.corp:3128");

  const std::optional<ProxyRoute> inside = named_proxy_route(config, "mirror.corp");
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(inside->kind, ProxyRoute::Kind::kDirect);

  const std::optional<ProxyRoute> local = named_proxy_route(config, "localhost");
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->kind, ProxyRoute::Kind::kDirect);

  // With no proxy named there is no named route at all, even though the list would bypass every
  // host.
  EXPECT_FALSE(named_proxy_route(UserProxyConfig{.bypass = "*"}, "any.example").has_value());
}

TEST(ProxyMemoryTest, RemembersTheLastRouteForEveryThread) {
  // Saves the shared value so the test leaves it as it found it for other tests.
  const ProxySource before = remembered_proxy_source();
  remember_proxy_source(kScript);
  EXPECT_EQ(remembered_proxy_source(), kScript);
  remember_proxy_source(kNamed);
  EXPECT_EQ(remembered_proxy_source(), kNamed);
  remember_proxy_source(before);
  EXPECT_EQ(remembered_proxy_source(), before);
}

}  // namespace
}  // namespace velmo
