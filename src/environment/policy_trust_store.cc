/*
 * Keeps this computer's record of accepted update policies in the protected data directory, and
 * hands the program a PolicyTrust wired to it. Reading secures the data directory first. An absent
 * file or one that fails is_trusted_file reads as an empty record, and an unparsable one is an
 * error. Keeping reads, merges, and writes only when something changed, through a .part file
 * renamed over the record. machine_policy_trust ties these functions to the built-in keys, the
 * system clock and P-256 verification.
 */
#include "environment/policy_trust_store.h"

#include <chrono>
#include <optional>
#include <span>

#include "environment/data_directory.h"
#include "network/pinned_policy_keys.h"
#include "network/policy_trust_record.h"
#include "platform/ecdsa_p256.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/replace_file.h"
#include "platform/secure_directory.h"

namespace velmo {

namespace {

// A record is one short line; a larger file is not one we wrote.
constexpr size_t kMaxTrustRecordBytes = 4096;

constexpr char kReadTrustRecordPhrase[] = "读取本机已接受的更新策略记录失败";
constexpr char kWriteTrustRecordPhrase[] = "保存本机已接受的更新策略记录失败";

std::string unreadable_record_message() {
  return std::string(kReadTrustRecordPhrase) + "：" + policy_trust_record_path() +
         " 不是有效的记录。请管理员确认后删除该文件再试。";
}

// The record is written through a new file: a leftover temporary file, or
// a link someone put under its name, is removed first, so the record never
// writes through a name it did not create.
Status write_new_record_file(const std::string& path, std::string_view text) {
  if (path_exists(path)) {
    RETURN_IF_ERROR(with_phrase(remove_file(path), kWriteTrustRecordPhrase));
  }
  ASSIGN_OR_RETURN(File file, with_phrase(File::create_new(path), kWriteTrustRecordPhrase));
  RETURN_IF_ERROR(with_phrase(file.write_all(std::as_bytes(std::span(text.data(), text.size()))),
                              kWriteTrustRecordPhrase));
  // The bytes are flushed before returning, so replace_file renames a file whose contents have
  // already been written.
  return with_phrase(file.flush(), kWriteTrustRecordPhrase);
}

uint64_t utc_seconds_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // A clock set before 1970 gives a negative count, which is clamped to 0 instead of wrapping to a
  // huge unsigned value.
  return seconds > 0 ? static_cast<uint64_t>(seconds) : 0;
}

}  // namespace

std::string policy_trust_record_path() {
  return path_join(data_directory(), kPolicyTrustFileName);
}

Result<PolicyTrustRecord> read_policy_trust_record() {
  RETURN_IF_ERROR(with_phrase(secure_data_directory(), kReadTrustRecordPhrase));
  const std::string path = policy_trust_record_path();
  if (!path_exists(path) || !is_trusted_file(path)) {
    return PolicyTrustRecord{};
  }
  ASSIGN_OR_RETURN(File file, with_phrase(open_trusted_file(path), kReadTrustRecordPhrase));
  ASSIGN_OR_RETURN(
      const std::string text,
      with_phrase(read_small_open_file(file, kMaxTrustRecordBytes), kReadTrustRecordPhrase));
  std::optional<PolicyTrustRecord> record = parse_policy_trust_record(text);
  if (!record) {
    return fail(unreadable_record_message());
  }
  return std::move(*record);
}

Status keep_policy_trust_record(const PolicyTrustRecord& record) {
  // Reading first means a stored record that cannot be parsed blocks the write as well, instead of
  // being silently overwritten.
  ASSIGN_OR_RETURN(const PolicyTrustRecord stored, read_policy_trust_record());
  const PolicyTrustRecord merged = merged_policy_trust_records(stored, record);
  // Nothing is written when the merge adds nothing. The path check still writes when no file
  // exists yet, so a first acceptance that merges to an unchanged empty record creates the file.
  if (merged == stored && path_exists(policy_trust_record_path())) {
    return ok();
  }
  const std::string final_path = policy_trust_record_path();
  const std::string part_path = final_path + ".part";
  RETURN_IF_ERROR(write_new_record_file(part_path, policy_trust_record_text(merged)));
  return replace_file(part_path, final_path);
}

PolicyTrust machine_policy_trust() {
  PolicyTrust trust;
  trust.keys = built_in_policy_keys();
  trust.read_record = read_policy_trust_record;
  trust.keep_record = keep_policy_trust_record;
  trust.now = utc_seconds_now;
  trust.verify = verify_p256_signature;
  return trust;
}

}  // namespace velmo
