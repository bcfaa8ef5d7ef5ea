// velmo-pack's side of policy signatures: signing a policy, judging a
// signed one, and making and keeping a key.
#include "velmo-pack/policy_signing.h"

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "network/policy_document.h"
#include "network/signed_policy_message.h"
#include "platform/base64.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "temp_dir.h"
#include "velmo-pack/key_commands.h"
#include "velmo-pack/p256_key_file.h"
#include "velmo-pack/pack_commands.h"

namespace velmo::pack {
namespace {

using OrderedJson = nlohmann::ordered_json;

// kSigningDay is 86400 seconds. Every serial and expiry in these tests is an offset from
// kSigningNow, so signatures and checks do not depend on the real clock.
constexpr uint64_t kSigningNow = 1765584000;  // 2025-12-13 00:00:00 UTC
constexpr uint64_t kSigningDay = 24 * 60 * 60;

// An object-form policy with eight members and no signature members; signing it should give twelve
// members in all.
constexpr char kUnsignedPolicy[] =
    R"({"currentVersion":"0.0.0","minSupportedVersion":"1.0.0","latestVersion":"1.2.3",)"
    R"("downloadUrl":"https://downloads.velmoqen.example/v1/downloads/VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v1.2.3.exe",)"
    R"("updateSha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",)"
    R"("installerBytes":73400320,"target":"windows","arch":"x86_64"})";

// Each test gets a freshly generated P-256 key. signing() and pinned() both use key_, so a policy
// they sign verifies against what they pin unless a test changes the id or the key.
class PolicySigningTest : public testing::Test {
 protected:
  // A fatal failure here ends SetUp, and gtest then skips the test body, so no test runs with an
  // empty key_.
  void SetUp() override {
    Result<P256KeyPair> key = generate_p256_key();
    ASSERT_TRUE(key) << key.error();
    key_ = std::move(*key);
  }

  // By default the serial is the fixed clock and the expiry is 30 days later: 1765584000 + 2592000
  // = 1768176000.
  PolicySigning signing(uint64_t serial = kSigningNow,
                        uint64_t expires = kSigningNow + 30 * kSigningDay) const {
    return PolicySigning{key_, "vendor-2026", serial, expires};
  }

  // The entry a build would pin for the fixture's key; passing another id models a build that
  // knows the same key under a different name.
  PinnedPolicyKey pinned(const std::string& id = "vendor-2026") const {
    return PinnedPolicyKey{id, key_.public_key};
  }

  P256KeyPair key_;
};

// Signing keeps the policy's own eight members in their order and appends the four signature
// members at the end. ordered_json keeps document order, so items() shows the order of the written
// text.
TEST_F(PolicySigningTest, AddsTheFourKeysAfterThePolicysOwn) {
  const Result<std::string> text = sign_release_policy(kUnsignedPolicy, signing(), kSigningNow);
  ASSERT_TRUE(text) << text.error();
  const OrderedJson json = OrderedJson::parse(*text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json.items()) {
    keys.push_back(key);
  }
  const std::vector<std::string> tail(keys.end() - 4, keys.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"keyId", "serial", "expires", "signature"}));
  EXPECT_EQ(keys.size(), 12u);
  EXPECT_EQ(json["keyId"], "vendor-2026");
  EXPECT_EQ(json["serial"], kSigningNow);
  EXPECT_EQ(json["expires"], kSigningNow + 30 * kSigningDay);

  // The signature covers the documented message, independently rebuilt.
  const BootstrapPolicy policy = *parse_bootstrap_policy(kUnsignedPolicy);
  // The message is rebuilt from the parsed unsigned policy with the same serial and expiry.
  // Verifying the decoded base64 signature against it shows what the signature covers,
  // independently of the signed text.
  const std::string message =
      *signed_policy_message(policy, kSigningNow, kSigningNow + 30 * kSigningDay);
  const std::vector<uint8_t> signature = *decode_base64(json["signature"].get<std::string>());
  EXPECT_TRUE(verify_p256_signature(key_.public_key, message, signature));
}

// A serial five seconds before now is accepted. The check reports back the key id, serial and
// expiry it verified, and {&key, 1} is a list of one pinned key.
TEST_F(PolicySigningTest, TheSignedPolicyPassesTheAssistantsJudge) {
  const std::string text =
      *sign_release_policy(kUnsignedPolicy, signing(kSigningNow - 5), kSigningNow);
  const PinnedPolicyKey key = pinned();
  const Result<CheckedPolicySignature> checked =
      check_policy_signature(text, {&key, 1}, kSigningNow);
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(checked->key_id, "vendor-2026");
  EXPECT_EQ(checked->serial, kSigningNow - 5);
  EXPECT_EQ(checked->expires, kSigningNow + 30 * kSigningDay);
}

// The policy text and signing fields for one attempt that must be refused, and a fragment its
// error must contain.
struct SigningRefusalCase {
  const char* name;
  std::string policy;
  std::string key_id;
  uint64_t serial;
  uint64_t expires;
  std::string message_part;
};

class PolicySigningRefusalTest : public PolicySigningTest,
                                 public testing::WithParamInterface<SigningRefusalCase> {};

// key_id is overwritten after signing() builds the request, so one helper covers both bad ids and
// bad timing. A refusal returns no text at all, only an error that contains the fragment.
TEST_P(PolicySigningRefusalTest, WritesNothingTheAssistantWouldRefuse) {
  const SigningRefusalCase& c = GetParam();
  PolicySigning request = signing(c.serial, c.expires);
  request.key_id = c.key_id;
  const Result<std::string> text = sign_release_policy(c.policy, request, kSigningNow);
  ASSERT_FALSE(text);
  EXPECT_NE(text.error().find(c.message_part), std::string::npos) << text.error();
}

// A key id with an underscore, and one 18 characters long, fail with a message naming --key-id.
// The array form is refused in favour of the object form. Expiry already past at signing, and a
// serial two days ahead, fail with the same message constants the checker uses.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    PolicySigningRefusalTest,
    testing::Values(
        SigningRefusalCase{"BadKeyId", kUnsignedPolicy, "vendor_2026", kSigningNow,
                           kSigningNow + kSigningDay, "--key-id"},
        SigningRefusalCase{"LongKeyId", kUnsignedPolicy, "vendor-2026-abcdef", kSigningNow,
                           kSigningNow + kSigningDay, "--key-id"},
        SigningRefusalCase{
            "ArrayForm",
            R"(["0.0.0","1.0.0","1.2.3","https://downloads.velmoqen.example/v1/downloads/VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v1.2.3.exe",)"
            R"("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08",73400320,"windows","x86_64"])",
            "vendor-2026", kSigningNow, kSigningNow + kSigningDay, "object form"},
        SigningRefusalCase{"AlreadyExpired", kUnsignedPolicy, "vendor-2026",
                           kSigningNow - 3 * kSigningDay, kSigningNow - 2 * kSigningDay,
                           kPolicyExpiredMessage},
        SigningRefusalCase{"SerialFarAhead", kUnsignedPolicy, "vendor-2026",
                           kSigningNow + 2 * kSigningDay, kSigningNow + 30 * kSigningDay,
                           kPolicyFromTheFutureMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// Each failure has its own message. A pinned id that doesn't match means an unknown key; the right
// id with another key, or a changed size digit, means a bad signature. A policy without signature
// members is unsigned, checking 32 days on is past the 30-day expiry, and an empty pinned list is
// an error.
TEST_F(PolicySigningTest, CheckingSaysWhatTheAssistantWouldSay) {
  const std::string text = *sign_release_policy(kUnsignedPolicy, signing(), kSigningNow);
  const PinnedPolicyKey right = pinned();
  const PinnedPolicyKey renamed = pinned("vendor-2027");
  const P256KeyPair other = *generate_p256_key();
  const PinnedPolicyKey stranger{"vendor-2026", other.public_key};
  std::string tampered = text;
  // The signature members come after the policy's own, so the first "73400320" is the
  // installerBytes value; changing one digit alters signed content while the signature text stays
  // as it was.
  tampered.replace(tampered.find("73400320"), 8, "73400321");

  EXPECT_EQ(check_policy_signature(text, {&renamed, 1}, kSigningNow).error(),
            kPolicyUnknownKeyMessage);
  EXPECT_EQ(check_policy_signature(text, {&stranger, 1}, kSigningNow).error(),
            kPolicyBadSignatureMessage);
  EXPECT_EQ(check_policy_signature(tampered, {&right, 1}, kSigningNow).error(),
            kPolicyBadSignatureMessage);
  EXPECT_EQ(check_policy_signature(kUnsignedPolicy, {&right, 1}, kSigningNow).error(),
            kPolicyUnsignedMessage);
  EXPECT_EQ(check_policy_signature(text, {&right, 1}, kSigningNow + 32 * kSigningDay).error(),
            kPolicyExpiredMessage);
  EXPECT_FALSE(check_policy_signature(text, {}, kSigningNow));
}

// The exit code plus the captured stdout and stderr of one run.
struct KeyCommandRun {
  int code;
  std::string out;
  std::string err;
};

// Runs the command line in-process with string streams in place of the console, so tests can parse
// stdout as JSON and match stderr text.
KeyCommandRun run_key_command(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int code = run_pack(args, out, err);
  return {code, out.str(), err.str()};
}

class KeygenTest : public testing::Test {
 protected:
  // dir_ is declared before key_path_, so it is built first and key_path_ can be joined onto it.
  // The key path's non-ASCII file name checks that such paths survive keygen.
  test::TempDir dir_{"velmo-keygen"};
  std::string key_path_ = dir_.join("签名密钥.pem");
};

// keygen prints JSON with the path and the base64 public key. With --key-id it also prints
// policyKey as "id=base64", the text parse_pinned_policy_keys takes. A second run without an id
// prints no policyKey and, with a new key, a different public key.
TEST_F(KeygenTest, WritesAKeyAndPrintsItsPublicHalf) {
  const KeyCommandRun r =
      run_key_command({"keygen", "--out", key_path_, "--key-id", "vendor-2026"});
  ASSERT_EQ(r.code, kExitSuccess) << r.err;
  const OrderedJson printed = OrderedJson::parse(r.out);
  const Result<P256KeyPair> key = parse_p256_key_pem(test::read_file(key_path_));
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(printed["path"], key_path_);
  EXPECT_EQ(printed["publicKey"], encode_base64(key->public_key));
  EXPECT_EQ(printed["policyKey"], "vendor-2026=" + encode_base64(key->public_key));
  // The printed entry is one a build takes.
  const auto pinned = parse_pinned_policy_keys(printed["policyKey"].get<std::string>());
  ASSERT_TRUE(pinned) << pinned.error();
  EXPECT_EQ(pinned->front().public_key, key->public_key);

  const KeyCommandRun plain = run_key_command({"keygen", "--out", dir_.join("second.pem")});
  ASSERT_EQ(plain.code, kExitSuccess) << plain.err;
  EXPECT_FALSE(OrderedJson::parse(plain.out).contains("policyKey"));
  EXPECT_NE(OrderedJson::parse(plain.out)["publicKey"], printed["publicKey"]);
}

// The key file must have a real DACL, not a null one, with at least one rule, and every rule must
// name either the file's owner or the system SID.
TEST_F(KeygenTest, TheKeyFileLetsNobodyElseIn) {
  ASSERT_EQ(run_key_command({"keygen", "--out", key_path_}).code, kExitSuccess);
  OsResult<File> file = File::open_for_read(key_path_);
  ASSERT_TRUE(file);
  const OsResult<ObjectSecurity> security = file->security();
  ASSERT_TRUE(security);
  EXPECT_FALSE(security->null_dacl);
  ASSERT_FALSE(security->rules.empty());
  // The system may open every file anyway; Wine reads the owner-only mode
  // bits it keeps back as the owner's entry and the system's.
  for (const AccessRule& rule : security->rules) {
    EXPECT_TRUE(rule.sid == security->owner_sid || rule.sid == kSystemSid)
        << rule.sid << " may open the key";
  }
}

// keygen refuses a path that already exists. It exits with a failure, prints nothing on stdout,
// names the path in its error, and leaves the old contents byte for byte.
TEST_F(KeygenTest, NeverWritesOverAFile) {
  test::write_file(key_path_, "the only copy of last year's key");
  const KeyCommandRun r = run_key_command({"keygen", "--out", key_path_});
  EXPECT_EQ(r.code, kExitFailure);
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("cannot create the key file '" + key_path_ + "' (it must not exist yet)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(test::read_file(key_path_), "the only copy of last year's key");
}

// A key id with a space fails before any file is created. A missing --out, --out without a value,
// and an unknown --force are usage errors, with a code distinct from kExitFailure.
TEST_F(KeygenTest, RefusesABadKeyIdBeforeWriting) {
  const KeyCommandRun r =
      run_key_command({"keygen", "--out", key_path_, "--key-id", "vendor 2026"});
  EXPECT_EQ(r.code, kExitFailure);
  EXPECT_FALSE(path_exists(key_path_));
  EXPECT_EQ(run_key_command({"keygen"}).code, kExitUsage);
  EXPECT_EQ(run_key_command({"keygen", "--out"}).code, kExitUsage);
  EXPECT_EQ(run_key_command({"keygen", "--out", key_path_, "--force"}).code, kExitUsage);
}

class VerifyPolicyCommandTest : public PolicySigningTest {
 protected:
  // The fixture's key is made first, then a policy is signed with the current clock (serial now,
  // expiry 30 days on) and written to policy_path_ for the command tests to read.
  void SetUp() override {
    PolicySigningTest::SetUp();
    const uint64_t now = utc_seconds_now();
    const Result<std::string> text =
        sign_release_policy(kUnsignedPolicy, signing(now, now + 30 * kSigningDay), now);
    ASSERT_TRUE(text) << text.error();
    test::write_file(policy_path_, *text);
  }

  // The --keys text in the same "id=base64" form that keygen prints as policyKey.
  std::string keys_text(const std::string& id = "vendor-2026") const {
    return id + "=" + encode_base64(key_.public_key);
  }

  test::TempDir dir_{"velmo-verify"};
  std::string policy_path_ = dir_.join("bootstrap-policy.json");
};

// On success the command prints the path, the key id, serial and expiry. Checking only that expiry
// minus serial is 30 days keeps the test independent of the clock reading in SetUp.
TEST_F(VerifyPolicyCommandTest, PrintsWhatItAccepted) {
  const KeyCommandRun r =
      run_key_command({"verify-policy", "--policy", policy_path_, "--keys", keys_text()});
  ASSERT_EQ(r.code, kExitSuccess) << r.err;
  const OrderedJson printed = OrderedJson::parse(r.out);
  EXPECT_EQ(printed["path"], policy_path_);
  EXPECT_EQ(printed["keyId"], "vendor-2026");
  EXPECT_EQ(printed["expires"].get<uint64_t>() - printed["serial"].get<uint64_t>(),
            30 * kSigningDay);
}

// An unknown key id gives exactly the checker's message plus a newline on stderr. Unreadable keys
// give an error beginning "--keys: ", and a missing file gives one beginning "cannot read the
// policy" (rfind at 0 tests a prefix). Leaving out either flag is a usage error.
TEST_F(VerifyPolicyCommandTest, RefusesWithTheAssistantsMessage) {
  const KeyCommandRun unknown = run_key_command(
      {"verify-policy", "--policy", policy_path_, "--keys", keys_text("vendor-2027")});
  EXPECT_EQ(unknown.code, kExitFailure);
  EXPECT_EQ(unknown.err, std::string(kPolicyUnknownKeyMessage) + "\n");

  const KeyCommandRun bad_keys =
      run_key_command({"verify-policy", "--policy", policy_path_, "--keys", "vendor=AAAA"});
  EXPECT_EQ(bad_keys.code, kExitFailure);
  EXPECT_EQ(bad_keys.err.rfind("--keys: ", 0), 0u) << bad_keys.err;

  const KeyCommandRun missing =
      run_key_command({"verify-policy", "--policy", dir_.join("none.json"), "--keys", keys_text()});
  EXPECT_EQ(missing.code, kExitFailure);
  EXPECT_EQ(missing.err.rfind("cannot read the policy", 0), 0u) << missing.err;

  EXPECT_EQ(run_key_command({"verify-policy", "--policy", policy_path_}).code, kExitUsage);
  EXPECT_EQ(run_key_command({"verify-policy", "--keys", keys_text()}).code, kExitUsage);
}

}  // namespace
}  // namespace velmo::pack
