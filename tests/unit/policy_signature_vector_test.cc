// The test vector of docs/policy-signature.md, read from the page itself: a
// policy signed with the openssl command line verifies through the
// assistant's own reader, signed text and ECDSA (libcrypto natively,
// BCrypt under Wine).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "network/policy_document.h"
#include "network/policy_trust.h"
#include "network/signed_policy_message.h"
#include "platform/base64.h"
#include "platform/ecdsa_p256.h"
#include "test_data.h"

namespace velmo {
namespace {

// The first fenced block after `heading`, without its fences; nothing when
// the page has no such heading or block.
std::optional<std::string> block_after(const std::string& page, const std::string& heading) {
  const size_t at = page.find("\n" + heading + "\n");
  if (at == std::string::npos) {
    return std::nullopt;
  }
  const size_t open = page.find("```\n", at);
  if (open == std::string::npos) {
    return std::nullopt;
  }
  const size_t start = open + 4;
  const size_t close = page.find("```", start);
  if (close == std::string::npos) {
    return std::nullopt;
  }
  return page.substr(start, close - start);
}

std::string without_line_end(std::string text) {
  while (!text.empty() && text.back() == '\n') {
    text.pop_back();
  }
  return text;
}

class PolicySignatureVectorTest : public testing::Test {
 protected:
  void SetUp() override {
    std::ifstream file(test::docs_path("policy-signature.md"), std::ios::binary);
    ASSERT_TRUE(file) << "docs/policy-signature.md";
    const std::string page{std::istreambuf_iterator<char>(file), {}};
    const std::optional<std::string> key = block_after(page, "### Public key");
    const std::optional<std::string> policy = block_after(page, "### Policy");
    const std::optional<std::string> message = block_after(page, "### Signed message");
    const std::optional<std::string> signature = block_after(page, "### Signature");
    ASSERT_TRUE(key && policy && message && signature) << "a block of the test vector is missing";
    const std::optional<std::vector<uint8_t>> point = decode_base64(without_line_end(*key));
    ASSERT_TRUE(point.has_value());
    key_ = PinnedPolicyKey{"vendor-2026", *point};
    policy_text_ = without_line_end(*policy);
    message_ = *message;
    signature_ = without_line_end(*signature);
  }

  PinnedPolicyKey key_;
  std::string policy_text_;
  std::string message_;
  std::string signature_;
};

TEST_F(PolicySignatureVectorTest, TheSignedTextIsTheOneOnThePage) {
  const Result<BootstrapPolicy> policy = parse_bootstrap_policy(policy_text_);
  ASSERT_TRUE(policy.has_value()) << policy.error();
  ASSERT_TRUE(policy->signature.serial && policy->signature.expires);
  EXPECT_EQ(signed_policy_message(*policy, *policy->signature.serial, *policy->signature.expires),
            message_);
  EXPECT_EQ(policy->signature.signature, signature_);
  EXPECT_EQ(policy->signature.key_id, "vendor-2026");
}

TEST_F(PolicySignatureVectorTest, TheSignatureVerifies) {
  const std::optional<std::vector<uint8_t>> raw = decode_base64(signature_);
  ASSERT_TRUE(raw.has_value());
  EXPECT_TRUE(verify_p256_signature(key_.public_key, message_, *raw));
  std::string other = message_;
  other.replace(other.find("latestVersion=1.2.3"), 19, "latestVersion=1.2.4");
  EXPECT_FALSE(verify_p256_signature(key_.public_key, other, *raw));
}

// The whole check with the real ECDSA: the page's policy is accepted while
// it is fresh and refused once its validity and the day of tolerance ran out.
TEST_F(PolicySignatureVectorTest, ThePolicyIsJudgedWithTheRealSignature) {
  const Result<BootstrapPolicy> policy = parse_bootstrap_policy(policy_text_);
  ASSERT_TRUE(policy.has_value());
  const uint64_t serial = *policy->signature.serial;
  const uint64_t expires = *policy->signature.expires;
  const PinnedPolicyKey keys[] = {key_};
  const Result<PolicyTrustRecord> fresh =
      judge_policy_signature(*policy, keys, {}, serial + 3600, verify_p256_signature);
  ASSERT_TRUE(fresh.has_value()) << fresh.error();
  EXPECT_EQ(fresh->highest_serial, serial);
  const Result<PolicyTrustRecord> stale = judge_policy_signature(
      *policy, keys, {}, expires + kPolicyClockTolerance + 1, verify_p256_signature);
  ASSERT_FALSE(stale.has_value());
  EXPECT_EQ(stale.error(), kPolicyExpiredMessage);
}

// The page's policy also passes every rule an unsigned policy passes.
TEST_F(PolicySignatureVectorTest, ThePolicyIsAValidPolicy) {
  const Result<BootstrapPolicy> policy = parse_bootstrap_policy(policy_text_);
  ASSERT_TRUE(policy.has_value());
  const Result<VerifiedRelease> release = validate_bootstrap_policy(
      *policy, [](const std::string&) -> Result<uint64_t> { return fail("no probe"); });
  ASSERT_TRUE(release.has_value()) << release.error();
  EXPECT_EQ(release->latest_version, "1.2.3");
}

}  // namespace
}  // namespace velmo
