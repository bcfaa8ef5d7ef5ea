/*
 * Checks the on-disk store of the policy trust record, with ProgramData pointed at a fresh
 * temporary directory for each test. A keep writes through a .part file that must not remain, and
 * it merges with what is already stored. A record that fails to parse, or is padded with 5000
 * spaces, is refused on read and is left untouched by a keep. A record whose ownership probe
 * reports a user owner reads as empty and is replaced by the next keep. The last test checks the
 * keys and clock this test program gets.
 */
#include "environment/policy_trust_store.h"

#include <gtest/gtest.h>

#include "environment/data_directory.h"
#include "network/policy_trust_record.h"
#include "platform/file_system.h"
#include "platform/object_security.h"
#include "temp_dir.h"
#include "test_env.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velmo {
namespace {

// The record file as another account would have left it: owned by a user.
std::string g_foreign_trust_record;

// Probe for ScopedObjectSecurityProbe: it reports a user owner with a protected DACL only for the
// path in g_foreign_trust_record and returns std::nullopt for any other path.
std::optional<ObjectSecurity> foreign_trust_record(const std::string& path) {
  if (path != g_foreign_trust_record) {
    return std::nullopt;
  }
  return ObjectSecurity{.owner_sid = "S-1-5-21-7-7-7-1001", .protected_dacl = true};
}

class PolicyTrustStoreTest : public testing::Test {
 protected:
  // Points ProgramData at the temporary directory, so the record path becomes
  // <temp>/VelmoInstaller/policy-trust.json and no test reaches a real one.
  PolicyTrustStoreTest() : program_data_("ProgramData", data_.path()) {}

  // secure_data_directory runs first so the data directory exists; the text is then written raw,
  // bypassing the store's own checks and merge.
  static void write_stored(const std::string& text) {
    ASSERT_TRUE(secure_data_directory());
    test::write_file(policy_trust_record_path(), text);
  }

  // data_ is declared before program_data_, so the directory exists when the variable is set and
  // is removed only after the variable is restored.
  test::TempDir data_{"velmo-trust"};
  test::ScopedEnv program_data_;
};

TEST_F(PolicyTrustStoreTest, NoRecordYetIsAComputerThatAcceptedNothing) {
  const Result<PolicyTrustRecord> record = read_policy_trust_record();
  ASSERT_TRUE(record.has_value()) << record.error();
  EXPECT_EQ(*record, PolicyTrustRecord{});
  EXPECT_EQ(policy_trust_record_path(),
            path_join(path_join(data_.path(), "VelmoInstaller"), "policy-trust.json"));
}

TEST_F(PolicyTrustStoreTest, KeptRecordIsReadBack) {
  const PolicyTrustRecord kept{1765000000, {"k2026"}};
  ASSERT_TRUE(keep_policy_trust_record(kept));
  EXPECT_EQ(test::read_file(policy_trust_record_path()), policy_trust_record_text(kept));
  // A successful keep leaves no temporary file behind.
  EXPECT_FALSE(path_exists(policy_trust_record_path() + ".part"));
  EXPECT_EQ(read_policy_trust_record(), kept);
}

// Two assistants may accept policies at once: the one that writes last
// must not lower what the other kept.
TEST_F(PolicyTrustStoreTest, KeepingMergesWithTheStoredRecord) {
  // The stored serial 200 beats the kept 100, and the ids of both records are joined, the stored
  // one first.
  write_stored(policy_trust_record_text({200, {"a"}}));
  ASSERT_TRUE(keep_policy_trust_record({100, {"b"}}));
  EXPECT_EQ(read_policy_trust_record(), (PolicyTrustRecord{200, {"a", "b"}}));
}

TEST_F(PolicyTrustStoreTest, DamagedRecordRefusesAndIsLeftForAnAdministrator) {
  write_stored(R"({"highestSerial":-1,"retiredKeyIds":[]})");
  const Result<PolicyTrustRecord> record = read_policy_trust_record();
  ASSERT_FALSE(record.has_value());
  EXPECT_EQ(record.error(), "读取本机已接受的更新策略记录失败：" + policy_trust_record_path() +
                                " 不是有效的记录。请管理员确认后删除该文件再试。");
  // Keeping is refused as well, and the damaged text stays exactly as it was.
  EXPECT_FALSE(keep_policy_trust_record({5, {}}).has_value());
  EXPECT_EQ(test::read_file(policy_trust_record_path()),
            R"({"highestSerial":-1,"retiredKeyIds":[]})");
}

TEST_F(PolicyTrustStoreTest, OversizedRecordRefuses) {
  write_stored(std::string(5000, ' ') + policy_trust_record_text({5, {}}));
  EXPECT_FALSE(read_policy_trust_record().has_value());
}

// A record another account could have written says nothing about what
// this computer accepted; the next accepted policy writes one of ours.
TEST_F(PolicyTrustStoreTest, RecordOfAnotherAccountIsNotBelievedAndIsReplaced) {
  // Serial 9'000'000'000 would block any lower serial if it were believed; reading an empty record
  // and then keeping serial 5 shows the record was ignored and overwritten.
  write_stored(policy_trust_record_text({9'000'000'000, {"k2026"}}));
  g_foreign_trust_record = policy_trust_record_path();
  {
    const ScopedObjectSecurityProbe probe(foreign_trust_record);
    EXPECT_EQ(read_policy_trust_record(), PolicyTrustRecord{});
    ASSERT_TRUE(keep_policy_trust_record({5, {}}));
  }
  // Once the probe is out of scope, the replaced file reads back as the store's own record.
  EXPECT_EQ(read_policy_trust_record(), (PolicyTrustRecord{5, {}}));
}

TEST_F(PolicyTrustStoreTest, LeftoverTemporaryRecordIsReplaced) {
  write_stored(policy_trust_record_text({5, {}}));
  // The leftover .part text is longer than the new record, so the new file must not keep any of
  // its bytes.
  test::write_file(policy_trust_record_path() + ".part", "interrupted write of a longer record");
  ASSERT_TRUE(keep_policy_trust_record({6, {}}));
  EXPECT_EQ(read_policy_trust_record(), (PolicyTrustRecord{6, {}}));
}

#ifndef _WIN32
TEST_F(PolicyTrustStoreTest, LinkUnderTheTemporaryNameIsRemovedNotWrittenThrough) {
  ASSERT_TRUE(secure_data_directory());
  test::TempDir elsewhere{"velmo-victim"};
  const std::string victim = elsewhere.join("victim.txt");
  test::write_file(victim, "keep me");
  // A symbolic link at the temporary name points outside the data directory; the keep must still
  // succeed and leave the target's content untouched.
  ASSERT_EQ(::symlink(victim.c_str(), (policy_trust_record_path() + ".part").c_str()), 0);
  ASSERT_TRUE(keep_policy_trust_record({6, {}}));
  EXPECT_EQ(test::read_file(victim), "keep me");
  EXPECT_EQ(read_policy_trust_record(), (PolicyTrustRecord{6, {}}));
}
#endif

// This test program is built without policy keys, as development builds
// are: every fetch takes policies as before signing existed.
TEST_F(PolicyTrustStoreTest, ProgramWithoutKeysTrustsWithoutKeys) {
  // now must be set and must return a current Unix time, later than 1'700'000'000 seconds.
  const PolicyTrust trust = machine_policy_trust();
  EXPECT_TRUE(trust.keys.empty());
  ASSERT_TRUE(trust.now);
  EXPECT_GT(trust.now(), 1'700'000'000u);
}

}  // namespace
}  // namespace velmo
