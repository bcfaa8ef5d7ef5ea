#include "network/signed_policy_message.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmo {
namespace {

BootstrapPolicy signed_sample() {
  BootstrapPolicy policy;
  policy.current_version = "0.0.0";
  policy.min_supported_version = "1.0.0";
  policy.latest_version = "1.2.3";
  policy.download_url =
      "https://downloads.example/v1/downloads/VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v1.2.3.exe";
  policy.update_sha256 = std::string(32, 'a') + std::string(32, 'B');
  policy.installer_bytes = 123456;
  policy.target = "windows";
  policy.arch = "x86_64";
  return policy;
}

TEST(SignedPolicyMessageTest, IsTheFieldsLineByLineInTheFixedOrder) {
  BootstrapPolicy policy = signed_sample();
  policy.mirrors = {"https://m1.example/a", "https://m2.example/b"};
  const std::optional<std::string> message = signed_policy_message(policy, 1765000000, 1767592000);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(*message,
            "VelmoQen bootstrap policy signature 1\n"
            "currentVersion=0.0.0\n"
            "minSupportedVersion=1.0.0\n"
            "latestVersion=1.2.3\n"
            "downloadUrl=https://downloads.example/v1/downloads/"
            "VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v1.2.3.exe\n"
            "updateSha256=" +
                std::string(64, 'A').replace(32, 32, std::string(32, 'B')) +
                "\n"
                "installerBytes=123456\n"
                "target=windows\n"
                "arch=x86_64\n"
                "mirror=https://m1.example/a\n"
                "mirror=https://m2.example/b\n"
                "serial=1765000000\n"
                "expires=1767592000\n");
}

// A size left to the HEAD request signs as an empty value, and no mirrors
// as no mirror lines: the two texts differ only there.
TEST(SignedPolicyMessageTest, AbsentSizeAndMirrorsAreEmptyAndAbsent) {
  BootstrapPolicy policy = signed_sample();
  policy.installer_bytes.reset();
  const std::optional<std::string> message = signed_policy_message(policy, 1, 2);
  ASSERT_TRUE(message.has_value());
  EXPECT_NE(message->find("\ninstallerBytes=\ntarget=windows\n"), std::string::npos);
  EXPECT_EQ(message->find("mirror="), std::string::npos);
  EXPECT_TRUE(message->ends_with("arch=x86_64\nserial=1\nexpires=2\n"));
}

// Each field changes the signed text, so no field can be changed after
// signing; the digest's case does not, since it is compared in upper case.
TEST(SignedPolicyMessageTest, EveryFieldIsCovered) {
  const std::string base = *signed_policy_message(signed_sample(), 10, 20);
  const auto changed = [](void (*change)(BootstrapPolicy&)) {
    BootstrapPolicy policy = signed_sample();
    change(policy);
    return *signed_policy_message(policy, 10, 20);
  };
  EXPECT_NE(changed([](BootstrapPolicy& p) { p.min_supported_version = "1.0.1"; }), base);
  EXPECT_NE(changed([](BootstrapPolicy& p) { p.latest_version = "1.2.4"; }), base);
  EXPECT_NE(changed([](BootstrapPolicy& p) { p.download_url += "x"; }), base);
  EXPECT_NE(changed([](BootstrapPolicy& p) { p.update_sha256[0] = 'c'; }), base);
  EXPECT_NE(changed([](BootstrapPolicy& p) { p.installer_bytes = 123457; }), base);
  EXPECT_NE(changed([](BootstrapPolicy& p) { p.mirrors = {"https://m.example/x"}; }), base);
  EXPECT_NE(*signed_policy_message(signed_sample(), 11, 20), base);
  EXPECT_NE(*signed_policy_message(signed_sample(), 10, 21), base);
  EXPECT_EQ(changed([](BootstrapPolicy& p) {
              p.update_sha256 = std::string(64, 'A').replace(32, 32, std::string(32, 'b'));
            }),
            base);
}

// A value with a line break could pose as two lines; validated fields never
// hold one, and the text is refused rather than signed or checked.
TEST(SignedPolicyMessageTest, RefusesLineBreaksInValues) {
  for (const char* broken : {"a\nserial=9", "a\r", "\n"}) {
    BootstrapPolicy policy = signed_sample();
    policy.mirrors = {broken};
    EXPECT_FALSE(signed_policy_message(policy, 1, 2).has_value()) << broken;
    policy = signed_sample();
    policy.download_url = broken;
    EXPECT_FALSE(signed_policy_message(policy, 1, 2).has_value()) << broken;
  }
}

}  // namespace
}  // namespace velmo
