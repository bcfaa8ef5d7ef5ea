/*
 * Checks judge_policy_signature, which decides whether a fetched bootstrap policy is taken and
 * returns the trust record to keep. It also checks key-id validation and the parsing of the pinned
 * key list. Policies are signed here with stand_in_signature over signed_policy_message and judged
 * with stand_in_verify at the fixed time kNow. Each TrustCase gives a policy, the pinned keys and
 * the stored record, then either the record after acceptance or the exact refusal message. A
 * policy signed with the second pinned key retires the first key's id, and the retired list keeps
 * only the newest kMaxRetiredPolicyKeys ids.
 */
#include "network/policy_trust.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "network/signed_policy_message.h"
#include "platform/base64.h"
#include "platform/sha256.h"

namespace velmo {
namespace {

// A day and an hour: past the clock tolerance either way.
constexpr uint64_t kDay = 24 * 60 * 60;
// Fixed judging time for every case; serials and expiries are offsets from it, such as
// fresh_signed_by's serial kNow - 60.
constexpr uint64_t kNow = 1'765'000'000;

// A stand-in for ECDSA that still binds a signature to the exact text and
// key: SHA-256 of the text, then SHA-256 of the text and the key.
std::vector<uint8_t> stand_in_signature(std::span<const uint8_t> key, std::string_view message) {
  // The result is two SHA-256 digests: one of the message alone, then one of the message followed
  // by the key bytes. Changing either the text or the key therefore changes the result.
  std::string keyed(message);
  keyed.append(key.begin(), key.end());
  const Sha256Digest first = *sha256_of(std::as_bytes(std::span(message)));
  const Sha256Digest second = *sha256_of(std::as_bytes(std::span(keyed)));
  std::vector<uint8_t> signature(first.size() + second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    signature[i] = first[i];
    signature[first.size() + i] = second[i];
  }
  return signature;
}

// Only an exact match passes: std::equal with both ranges also compares lengths, so a signature
// with an extra trailing byte fails.
bool stand_in_verify(std::span<const uint8_t> key,
                     std::string_view message,
                     std::span<const uint8_t> signature) {
  const std::vector<uint8_t> expected = stand_in_signature(key, message);
  return std::equal(expected.begin(), expected.end(), signature.begin(), signature.end());
}

const PinnedPolicyKey kCurrentKey{"k2026", std::vector<uint8_t>(65, 0x11)};
const PinnedPolicyKey kNextKey{"k2027", std::vector<uint8_t>(65, 0x22)};
// Same id as kCurrentKey with different bytes, so a match on the id alone must not be enough.
const PinnedPolicyKey kStrangerKey{"k2026", std::vector<uint8_t>(65, 0x33)};
const PinnedPolicyKey kKeyAfterNext{"k2028", std::vector<uint8_t>(65, 0x44)};
// Current key first, next key second: a policy signed with the second key retires the first.
const std::vector<PinnedPolicyKey> kBothKeys{kCurrentKey, kNextKey};
// A later assistant's keys: the next key became the current one.
const std::vector<PinnedPolicyKey> kLaterKeys{kNextKey, kKeyAfterNext};

// A policy without signature fields; the ChangedAfterSigning cases alter these fields one at a
// time.
BootstrapPolicy unsigned_policy() {
  BootstrapPolicy policy;
  policy.current_version = "0.0.0";
  policy.min_supported_version = "1.0.0";
  policy.latest_version = "1.2.3";
  policy.download_url = "https://localhost/v1/downloads/setup-v1.2.3.exe";
  policy.update_sha256 = std::string(64, 'A');
  policy.installer_bytes = 1000;
  policy.target = "windows";
  policy.arch = "x86_64";
  return policy;
}

// `policy` signed by `key` with `serial` and `expires`.
BootstrapPolicy signed_by(const PinnedPolicyKey& key,
                          uint64_t serial,
                          uint64_t expires,
                          BootstrapPolicy policy = unsigned_policy()) {
  policy.signature.key_id = key.id;
  policy.signature.serial = serial;
  policy.signature.expires = expires;
  // The signed text depends on serial and expires as well as the policy, so changing any of them
  // after signing breaks the signature.
  policy.signature.signature = encode_base64(
      stand_in_signature(key.public_key, *signed_policy_message(policy, serial, expires)));
  return policy;
}

// Serial a minute in the past and expiry thirty days ahead: inside every time limit, so only the
// key and the content decide.
BootstrapPolicy fresh_signed_by(const PinnedPolicyKey& key) {
  return signed_by(key, kNow - 60, kNow + 30 * kDay);
}

// name becomes the test name suffix; keys are the pinned keys and record is the stored record
// passed to the judge.
struct TrustCase {
  const char* name;
  BootstrapPolicy policy;
  std::vector<PinnedPolicyKey> keys;
  PolicyTrustRecord record;
  // The record after acceptance, or the message of the refusal.
  std::optional<PolicyTrustRecord> accepted;
  // Read only when accepted is std::nullopt.
  const char* refusal = "";
};

class PolicyTrustTest : public testing::TestWithParam<TrustCase> {};

TEST_P(PolicyTrustTest, Judges) {
  const TrustCase& c = GetParam();
  // The verifier is passed in, so the same judging runs here with stand_in_verify and with
  // verify_p256_signature in the vector test.
  const Result<PolicyTrustRecord> judged =
      judge_policy_signature(c.policy, c.keys, c.record, kNow, stand_in_verify);
  if (c.accepted) {
    ASSERT_TRUE(judged.has_value()) << judged.error();
    EXPECT_EQ(*judged, *c.accepted);
  } else {
    ASSERT_FALSE(judged.has_value());
    EXPECT_EQ(judged.error(), c.refusal);
  }
}

// Each change made after signing, with the original signature kept.
BootstrapPolicy changed_after_signing(void (*change)(BootstrapPolicy&)) {
  // Signs first and changes afterwards, so the signature still covers the old content.
  BootstrapPolicy policy = fresh_signed_by(kCurrentKey);
  change(policy);
  return policy;
}

// Keeps the valid signed fields but replaces the signature with the given bytes, base64 encoded.
BootstrapPolicy with_signature_bytes(std::vector<uint8_t> bytes) {
  BootstrapPolicy policy = fresh_signed_by(kCurrentKey);
  policy.signature.signature = encode_base64(bytes);
  return policy;
}

// Relies on the policy carrying a decodable signature, as policies from fresh_signed_by do.
std::vector<uint8_t> signature_bytes(const BootstrapPolicy& policy) {
  return *decode_base64(*policy.signature.signature);
}

// An accepted policy's serial becomes the record's serial when it is not below the stored one:
// Valid goes from {} to serial kNow - 60, and ValidWithBothKeys replaces a stored 5.
// ExpiredWithinTheTolerance expires at kNow - kDay + 1, one second inside a day, while Expired,
// one second past it, is refused. SerialAheadWithinTheTolerance is exactly kDay ahead. With no
// pinned keys the stored record comes back unchanged, whatever the policy carries.
INSTANTIATE_TEST_SUITE_P(
    Accepted,
    PolicyTrustTest,
    testing::Values(
        TrustCase{"Valid", fresh_signed_by(kCurrentKey), {kCurrentKey}, {}, {{kNow - 60, {}}}},
        TrustCase{"ValidWithBothKeys",
                  fresh_signed_by(kCurrentKey),
                  kBothKeys,
                  {5, {}},
                  {{kNow - 60, {}}}},
        TrustCase{"SignedWithTheNextKey",
                  fresh_signed_by(kNextKey),
                  kBothKeys,
                  {},
                  {{kNow - 60, {"k2026"}}}},
        TrustCase{"NextKeyAgain",
                  fresh_signed_by(kNextKey),
                  kBothKeys,
                  {kNow - 60, {"k2026"}},
                  {{kNow - 60, {"k2026"}}}},
        // A later assistant on the same computer: the rotation that retired
        // k2026 leaves its own current key alone, until k2028 is seen.
        TrustCase{"LaterAssistantsCurrentKey",
                  fresh_signed_by(kNextKey),
                  kLaterKeys,
                  {kNow - 120, {"k2026"}},
                  {{kNow - 60, {"k2026"}}}},
        TrustCase{"LaterAssistantsNextKey",
                  fresh_signed_by(kKeyAfterNext),
                  kLaterKeys,
                  {kNow - 120, {"k2026"}},
                  {{kNow - 60, {"k2026", "k2027"}}}},
        // The same policy fetched again.
        TrustCase{"EqualSerial",
                  fresh_signed_by(kCurrentKey),
                  {kCurrentKey},
                  {kNow - 60, {}},
                  {{kNow - 60, {}}}},
        TrustCase{"ExpiredWithinTheTolerance",
                  signed_by(kCurrentKey, kNow - 40 * kDay, kNow - kDay + 1),
                  {kCurrentKey},
                  {},
                  {{kNow - 40 * kDay, {}}}},
        TrustCase{"SerialAheadWithinTheTolerance",
                  signed_by(kCurrentKey, kNow + kDay, kNow + 30 * kDay),
                  {kCurrentKey},
                  {},
                  {{kNow + kDay, {}}}},
        // Built without keys: used as before signatures existed, whatever
        // it carries.
        TrustCase{"UnkeyedUnsigned", unsigned_policy(), {}, {7, {"k2026"}}, {{7, {"k2026"}}}},
        TrustCase{"UnkeyedArrayForm",
                  [] {
                    // Array form with no signature; with no pinned keys it is still taken.
                    BootstrapPolicy p = unsigned_policy();
                    p.array_form = true;
                    return p;
                  }(),
                  {},
                  {},
                  {{0, {}}}},
        TrustCase{"UnkeyedBadSignature",
                  with_signature_bytes(std::vector<uint8_t>(64, 0)),
                  {},
                  {},
                  {{0, {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case signs with kCurrentKey and then changes one signed field, the serial, the expiry or
// the signature bytes. Every case must fail with kPolicyBadSignatureMessage, including a signature
// that is not base64 and one made by another key under the pinned id.
INSTANTIATE_TEST_SUITE_P(
    ChangedAfterSigning,
    PolicyTrustTest,
    testing::Values(
        TrustCase{
            "MinSupportedVersion",
            changed_after_signing([](BootstrapPolicy& p) { p.min_supported_version = "1.0.1"; }),
            {kCurrentKey},
            {},
            std::nullopt,
            kPolicyBadSignatureMessage},
        TrustCase{"LatestVersion",
                  changed_after_signing([](BootstrapPolicy& p) { p.latest_version = "9.9.9"; }),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyBadSignatureMessage},
        TrustCase{"DownloadUrl",
                  changed_after_signing([](BootstrapPolicy& p) { p.download_url += "x"; }),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyBadSignatureMessage},
        TrustCase{"Digest",
                  changed_after_signing([](BootstrapPolicy& p) {
                    // A digest of the same length and form as the signed one, so only the
                    // signature check can reject it.
                    p.update_sha256 = std::string(64, 'B');
                  }),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyBadSignatureMessage},
        TrustCase{"Size",
                  changed_after_signing([](BootstrapPolicy& p) { p.installer_bytes.reset(); }),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyBadSignatureMessage},
        TrustCase{
            "MirrorAdded",
            changed_after_signing([](BootstrapPolicy& p) { p.mirrors = {"https://evil.test/a"}; }),
            {kCurrentKey},
            {},
            std::nullopt,
            kPolicyBadSignatureMessage},
        TrustCase{"Serial",
                  changed_after_signing([](BootstrapPolicy& p) { p.signature.serial = kNow; }),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyBadSignatureMessage},
        TrustCase{"Expiry",
                  changed_after_signing([](BootstrapPolicy& p) {
                    // Moves the expiry later than was signed; this is reported as a bad signature,
                    // not as an expiry.
                    p.signature.expires = kNow + 90 * kDay;
                  }),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyBadSignatureMessage},
        TrustCase{"FlippedSignatureByte",
                  with_signature_bytes([] {
                    // Flips the top bit of byte 10 of a valid signature, so the length and the
                    // base64 stay well formed and only the verifier can reject it.
                    std::vector<uint8_t> bytes = signature_bytes(fresh_signed_by(kCurrentKey));
                    bytes[10] ^= 0x80;
                    return bytes;
                  }()),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyBadSignatureMessage},
        TrustCase{"LongerSignature",
                  with_signature_bytes([] {
                    // Appends one zero byte: the first 64 bytes still match, so the refusal rests
                    // on the length check.
                    std::vector<uint8_t> bytes = signature_bytes(fresh_signed_by(kCurrentKey));
                    bytes.push_back(0);
                    return bytes;
                  }()),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyBadSignatureMessage},
        TrustCase{"SignatureNotBase64",
                  changed_after_signing([](BootstrapPolicy& p) {
                    // Text that cannot be decoded is reported as a bad signature, not as a format
                    // error.
                    p.signature.signature = "not base64!";
                  }),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyBadSignatureMessage},
        // The right id, but another key's signature.
        TrustCase{"SignedByAStrangerUnderAPinnedId",
                  fresh_signed_by(kStrangerKey),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyBadSignatureMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// Missing or partial signature fields and array form count as unsigned; an id that is not pinned
// is unknown; a pinned id that the stored record lists is retired, even for a later build's
// current key. ReplayedLowerSerial stores kNow - 59, one above the policy's kNow - 60, while an
// equal serial is accepted.
INSTANTIATE_TEST_SUITE_P(
    Refused,
    PolicyTrustTest,
    testing::Values(
        TrustCase{"NoSignature",
                  unsigned_policy(),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyUnsignedMessage},
        TrustCase{"OnlyPartOfTheSignature",
                  changed_after_signing([](BootstrapPolicy& p) { p.signature.expires.reset(); }),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyUnsignedMessage},
        TrustCase{"ArrayForm",
                  changed_after_signing([](BootstrapPolicy& p) { p.array_form = true; }),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyUnsignedMessage},
        TrustCase{"MalformedSignatureKey",
                  changed_after_signing([](BootstrapPolicy& p) { p.signature.malformed = true; }),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicySignatureFormatMessage},
        TrustCase{"UnknownKeyId",
                  fresh_signed_by(kNextKey),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyUnknownKeyMessage},
        // Once the next key was seen here, the current one is retired.
        TrustCase{"RetiredKey",
                  fresh_signed_by(kCurrentKey),
                  kBothKeys,
                  {kNow - 120, {"k2026"}},
                  std::nullopt,
                  kPolicyRetiredKeyMessage},
        TrustCase{"RetiredByALaterAssistant",
                  fresh_signed_by(kNextKey),
                  kLaterKeys,
                  {kNow - 120, {"k2026", "k2027"}},
                  std::nullopt,
                  kPolicyRetiredKeyMessage},
        // An older assistant, still carrying a key retired here.
        TrustCase{"OlderAssistantsRetiredKey",
                  fresh_signed_by(kCurrentKey),
                  {kCurrentKey},
                  {kNow - 120, {"k2026"}},
                  std::nullopt,
                  kPolicyRetiredKeyMessage},
        TrustCase{"Expired",
                  signed_by(kCurrentKey, kNow - 40 * kDay, kNow - kDay - 1),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyExpiredMessage},
        TrustCase{"ReplayedLowerSerial",
                  fresh_signed_by(kCurrentKey),
                  {kCurrentKey},
                  {kNow - 59, {}},
                  std::nullopt,
                  kPolicyReplayedMessage},
        TrustCase{"SerialMoreThanADayAhead",
                  signed_by(kCurrentKey, kNow + kDay + 1, kNow + 30 * kDay),
                  {kCurrentKey},
                  {},
                  std::nullopt,
                  kPolicyFromTheFutureMessage}),
    [](const auto& info) { return std::string(info.param.name); });

// valid is written as {} for the ids that must be refused.
struct KeyIdCase {
  const char* id;
  bool valid;
};

class PolicyKeyIdTest : public testing::TestWithParam<KeyIdCase> {};

// Per the cases, an id has 1 to 16 ASCII letters, digits or dashes: 17 letters, the empty id, an
// underscore, a space, an equals sign and Cyrillic letters are refused.
TEST_P(PolicyKeyIdTest, IsOneToSixteenLettersDigitsOrDashes) {
  EXPECT_EQ(is_valid_policy_key_id(GetParam().id), GetParam().valid) << GetParam().id;
}

INSTANTIATE_TEST_SUITE_P(Ids,
                         PolicyKeyIdTest,
                         testing::Values(KeyIdCase{"k", true},
                                         KeyIdCase{"2026-Q4", true},
                                         KeyIdCase{"abcdefghijklmnop", true},
                                         KeyIdCase{"abcdefghijklmnopq", {}},
                                         KeyIdCase{"", {}},
                                         KeyIdCase{"key_1", {}},
                                         KeyIdCase{"key 1", {}},
                                         KeyIdCase{"k=1", {}},
                                         KeyIdCase{"ключ", {}}));

// Fills the record with kMaxRetiredPolicyKeys ids, old0 first; old15 is one of them.
TEST(PolicyTrustRecordTest, KeepsTheNewestRetiredIds) {
  PolicyTrustRecord record;
  for (size_t i = 0; i < kMaxRetiredPolicyKeys; ++i) {
    record.retired_key_ids.push_back("old" + std::to_string(i));
  }
  // old15 is pinned as the first key, so signing with kNextKey retires an id the record already
  // holds and adds nothing.
  const std::vector<PinnedPolicyKey> keys{{"old15", kCurrentKey.public_key}, kNextKey};
  const Result<PolicyTrustRecord> judged =
      judge_policy_signature(fresh_signed_by(kNextKey), keys, record, kNow, stand_in_verify);
  ASSERT_TRUE(judged.has_value()) << judged.error();
  // old15 was retired already: nothing changes.
  EXPECT_EQ(judged->retired_key_ids, record.retired_key_ids);

  // Pinning new as the first key instead adds new at the back and drops old0, so the list stays at
  // the limit with old1 in front.
  const std::vector<PinnedPolicyKey> rotated{{"new", kCurrentKey.public_key}, kNextKey};
  const Result<PolicyTrustRecord> again =
      judge_policy_signature(fresh_signed_by(kNextKey), rotated, record, kNow, stand_in_verify);
  ASSERT_TRUE(again.has_value()) << again.error();
  ASSERT_EQ(again->retired_key_ids.size(), kMaxRetiredPolicyKeys);
  EXPECT_EQ(again->retired_key_ids.front(), "old1");
  EXPECT_EQ(again->retired_key_ids.back(), "new");
}

// The uncompressed point of the documented test key and another point.
constexpr char kPointA[] =
    "BCb0jtuVcuZrBwN+vu/erG5+pr20rE9LZkNLfHK6VgQfTAWQntypKPP+KoKxzneeKhm5h+EzSt5pbr55HdYE1BY=";

// A second 65-byte point with the 0x04 prefix, giving each list a distinct key.
std::string other_point() {
  std::vector<uint8_t> point(65, 0x5a);
  point[0] = 0x04;
  return encode_base64(point);
}

// When parsing succeeds, ids lists the expected ids in order.
struct KeyListCase {
  const char* name;
  std::string text;
  std::vector<std::string> ids;  // empty with a refusal
  bool refused = false;
};

class PinnedPolicyKeysTest : public testing::TestWithParam<KeyListCase> {};

TEST_P(PinnedPolicyKeysTest, Parses) {
  const KeyListCase& c = GetParam();
  const Result<std::vector<PinnedPolicyKey>> keys = parse_pinned_policy_keys(c.text);
  if (c.refused) {
    ASSERT_FALSE(keys.has_value()) << c.text;
    EXPECT_FALSE(keys.error().empty());
    return;
  }
  // Every parsed key must be a 65-byte point that starts with 0x04.
  ASSERT_TRUE(keys.has_value()) << keys.error();
  ASSERT_EQ(keys->size(), c.ids.size());
  for (size_t i = 0; i < c.ids.size(); ++i) {
    EXPECT_EQ((*keys)[i].id, c.ids[i]);
    EXPECT_EQ((*keys)[i].public_key.size(), 65u);
    EXPECT_EQ((*keys)[i].public_key[0], 0x04);
  }
}

// A list holds id=base64 entries joined by semicolons, and empty text gives no keys. Refused are a
// third entry, a repeated id or point, a trailing semicolon, a missing equals sign, a bad or empty
// id, a 33-byte point, a 65-byte point without the 0x04 prefix, text that is not base64 and a
// leading space.
INSTANTIATE_TEST_SUITE_P(
    Lists,
    PinnedPolicyKeysTest,
    testing::Values(
        KeyListCase{"None", "", {}},
        KeyListCase{"One", std::string("k1=") + kPointA, {"k1"}},
        KeyListCase{"CurrentAndNext",
                    std::string("k1=") + kPointA + ";k2=" + other_point(),
                    {"k1", "k2"}},
        KeyListCase{"Three",
                    std::string("a=") + kPointA + ";b=" + other_point() + ";c=" + kPointA,
                    {},
                    true},
        KeyListCase{"SameIdTwice", std::string("k1=") + kPointA + ";k1=" + other_point(), {}, true},
        KeyListCase{"SameKeyTwice", std::string("k1=") + kPointA + ";k2=" + kPointA, {}, true},
        KeyListCase{"TrailingSemicolon", std::string("k1=") + kPointA + ";", {}, true},
        KeyListCase{"NoEquals", kPointA, {}, true},
        KeyListCase{"BadId", std::string("key_1=") + kPointA, {}, true},
        KeyListCase{"EmptyId", std::string("=") + kPointA, {}, true},
        KeyListCase{"CompressedPoint",
                    "k1=" + encode_base64(std::vector<uint8_t>(33, 0x02)),
                    {},
                    true},
        KeyListCase{"PointWithoutPrefix",
                    "k1=" + encode_base64(std::vector<uint8_t>(65, 0x05)),
                    {},
                    true},
        KeyListCase{"NotBase64", "k1=BCb0 jtuV", {}, true},
        KeyListCase{"SpaceAroundEntry", std::string(" k1=") + kPointA, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo
