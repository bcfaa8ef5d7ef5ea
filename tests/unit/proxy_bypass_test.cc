/*
 * Table-driven test of host_bypasses_proxy, which decides whether a host matches a proxy bypass
 * list.
 */
#include "platform/proxy_bypass.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(ProxyBypassTest, MatchesHostsAsTheSettingsDescribeThem) {
  struct Case {
    const char* list;
    const char* host;
    bool bypassed;
  };
  // Going by the rows, matching is case-insensitive and covers the whole host. <local> matches
  // only names without a dot, and * matches any run of characters. Entries may be split by
  // semicolons, commas or spaces, a scheme or port on an entry is ignored, and an empty list
  // bypasses nothing.
  const Case cases[] = {
      {"", "localhost", false},
      {"localhost", "localhost", true},
      {"LocalHost", "localhost", true},
      {"localhost", "localhost.example", false},
      {"<local>", "intranet", true},
      {"<local>", "intranet.corp", false},
      {"<LOCAL>", "intranet", true},
      {"*.corp", "mirror.corp", true},
      {"*.corp", "corp", false},
      {"*.corp", "mirror.corp.example", false},
      {"*corp*", "mirror.corp.example", true},
      {"10.*", "10.1.2.3", true},
      {"10.*", "110.1.2.3", false},
      {"a.example;b.example", "b.example", true},
      {"a.example, b.example", "b.example", true},
      {"a.example b.example", "b.example", true},
      {";;", "b.example", false},
      {"https://b.example", "b.example", true},
      {"b.example:8443", "b.example", true},
      {"*", "anything.at.all", true},
      {"c.example", "b.example", false},
  };
  for (const Case& c : cases) {
    // The message names the list and host, so a failing row can be found.
    EXPECT_EQ(host_bypasses_proxy(c.list, c.host), c.bypassed)
        << "list '" << c.list << "' host '" << c.host << "'";
  }
}

}  // namespace
}  // namespace velmo
