/*
 * Checks the text form of the per-computer policy trust record and how two such records merge. The
 * writer must produce one compact JSON line that the parser reads back exactly. The parser gets a
 * table of texts and must accept only that written shape, returning std::nullopt for anything
 * else. The merge takes an older and a newer record and must keep the higher serial and the ids
 * retired in either one, with the oldest ids dropped once the list passes kMaxRetiredPolicyKeys.
 */
#include "network/policy_trust_record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmo {
namespace {

// The written text puts highestSerial before retiredKeyIds and has no spaces; an empty record must
// also survive the round trip and compare equal to a default-constructed one.
TEST(PolicyTrustRecordTextTest, RoundTripsAndIsOneCompactLine) {
  const PolicyTrustRecord record{1765000000, {"k2026", "k-2027"}};
  const std::string text = policy_trust_record_text(record);
  EXPECT_EQ(text, R"({"highestSerial":1765000000,"retiredKeyIds":["k2026","k-2027"]})");
  EXPECT_EQ(parse_policy_trust_record(text), record);
  EXPECT_EQ(parse_policy_trust_record(policy_trust_record_text({})), PolicyTrustRecord{});
}

// One parser input: name becomes the test name suffix, and record is the expected result, or
// std::nullopt where the text must be refused.
struct RecordTextCase {
  const char* name;
  std::string text;
  std::optional<PolicyTrustRecord> record;
};

class PolicyTrustRecordParseTest : public testing::TestWithParam<RecordTextCase> {};

TEST_P(PolicyTrustRecordParseTest, ReadsOnlyTheWrittenShape) {
  EXPECT_EQ(parse_policy_trust_record(GetParam().text), GetParam().record);
}

// Builds a record text with serial 1 and count ids k0, k1 and so on; for count 3 the array holds
// "k0","k1","k2". Used to probe exactly kMaxRetiredPolicyKeys ids and one more.
std::string many_ids(size_t count) {
  std::string ids;
  for (size_t i = 0; i < count; ++i) {
    ids += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\"";
  }
  return R"({"highestSerial":1,"retiredKeyIds":[)" + ids + "]}";
}

// Accepted texts show that key order is free and the serial spans all of uint64_t. Refused texts
// include one past that range (2^64), a sign, a fraction, a quoted number, repeated or extra keys,
// an id with an underscore, and any text after the closing brace.
INSTANTIATE_TEST_SUITE_P(
    Texts,
    PolicyTrustRecordParseTest,
    testing::Values(
        RecordTextCase{"KeysInOtherOrder", R"({"retiredKeyIds":[],"highestSerial":5})",
                       PolicyTrustRecord{5, {}}},
        RecordTextCase{"LargestSerial",
                       R"({"highestSerial":18446744073709551615,"retiredKeyIds":[]})",
                       PolicyTrustRecord{18446744073709551615u, {}}},
        RecordTextCase{"AsManyIdsAsKept", many_ids(kMaxRetiredPolicyKeys),
                       [] {
                         // The expected record for the limit case mirrors many_ids: serial 1 and
                         // ids k0 up to one below kMaxRetiredPolicyKeys, in the same order.
                         PolicyTrustRecord record{1, {}};
                         for (size_t i = 0; i < kMaxRetiredPolicyKeys; ++i) {
                           record.retired_key_ids.push_back("k" + std::to_string(i));
                         }
                         return record;
                       }()},
        RecordTextCase{"MoreIdsThanKept", many_ids(kMaxRetiredPolicyKeys + 1), std::nullopt},
        RecordTextCase{"Empty", "", std::nullopt},
        RecordTextCase{"NotJson", "highestSerial=5", std::nullopt},
        RecordTextCase{"Array", "[5,[]]", std::nullopt},
        RecordTextCase{"MissingIds", R"({"highestSerial":5})", std::nullopt},
        RecordTextCase{"MissingSerial", R"({"retiredKeyIds":[]})", std::nullopt},
        RecordTextCase{"ExtraKey", R"({"highestSerial":5,"retiredKeyIds":[],"x":1})", std::nullopt},
        RecordTextCase{"RepeatedKey", R"({"highestSerial":5,"highestSerial":9,"retiredKeyIds":[]})",
                       std::nullopt},
        RecordTextCase{"NegativeSerial", R"({"highestSerial":-5,"retiredKeyIds":[]})",
                       std::nullopt},
        RecordTextCase{"FractionalSerial", R"({"highestSerial":5.5,"retiredKeyIds":[]})",
                       std::nullopt},
        RecordTextCase{"SerialAsText", R"({"highestSerial":"5","retiredKeyIds":[]})", std::nullopt},
        RecordTextCase{"SerialTooLarge",
                       R"({"highestSerial":18446744073709551616,"retiredKeyIds":[]})",
                       std::nullopt},
        RecordTextCase{"IdsNotAnArray", R"({"highestSerial":5,"retiredKeyIds":"k1"})",
                       std::nullopt},
        RecordTextCase{"IdNotText", R"({"highestSerial":5,"retiredKeyIds":[1]})", std::nullopt},
        RecordTextCase{"InvalidId", R"({"highestSerial":5,"retiredKeyIds":["key_1"]})",
                       std::nullopt},
        RecordTextCase{"TrailingText", R"({"highestSerial":5,"retiredKeyIds":[]} x)",
                       std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// older and newer follow the argument order of merged_policy_trust_records; merged is the expected
// result, which keeps the higher serial whichever side holds it.
struct MergeCase {
  const char* name;
  PolicyTrustRecord older;
  PolicyTrustRecord newer;
  PolicyTrustRecord merged;
};

class PolicyTrustRecordMergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(PolicyTrustRecordMergeTest, KeepsWhatEitherHasSeen) {
  EXPECT_EQ(merged_policy_trust_records(GetParam().older, GetParam().newer), GetParam().merged);
}

// Holds exactly kMaxRetiredPolicyKeys ids, so one more id forces the oldest out.
PolicyTrustRecord full_record() {
  PolicyTrustRecord record{1, {}};
  for (size_t i = 0; i < kMaxRetiredPolicyKeys; ++i) {
    record.retired_key_ids.push_back("k" + std::to_string(i));
  }
  return record;
}

INSTANTIATE_TEST_SUITE_P(
    Records,
    PolicyTrustRecordMergeTest,
    testing::Values(MergeCase{"HigherSerialWins", {9, {}}, {5, {}}, {9, {}}},
                    MergeCase{"NewerSerialHigher", {5, {}}, {9, {}}, {9, {}}},
                    MergeCase{"RetiredIdsOfBoth", {5, {"a"}}, {5, {"b"}}, {5, {"a", "b"}}},
                    MergeCase{"NoIdTwice", {5, {"a", "b"}}, {5, {"b", "c"}}, {5, {"a", "b", "c"}}},
                    // A record that lowered the serial or forgot a retired key, written
                    // by an assistant that read before another one wrote, loses.
                    MergeCase{"StaleNewerRecord", {9, {"a"}}, {5, {}}, {9, {"a"}}},
                    MergeCase{"OldestIdsGoBeyondTheLimit",
                              full_record(),
                              {1, {"new"}},
                              [] {
                                // The merge of a full list and one new id: k0 leaves from the
                                // front and new joins at the back, so the list stays at the limit,
                                // oldest first.
                                PolicyTrustRecord record = full_record();
                                record.retired_key_ids.erase(record.retired_key_ids.begin());
                                record.retired_key_ids.push_back("new");
                                return record;
                              }()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo
