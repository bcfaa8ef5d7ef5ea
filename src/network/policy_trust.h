#ifndef VELMO_NETWORK_POLICY_TRUST_H_
#define VELMO_NETWORK_POLICY_TRUST_H_

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "network/policy_document.h"
#include "platform/result.h"

namespace velmo {

// A public key a build trusts policies from: its id as policies name it (1
// to 16 letters, digits or "-") and its uncompressed P-256 point.
struct PinnedPolicyKey {
  std::string id;
  std::vector<uint8_t> public_key;

  bool operator==(const PinnedPolicyKey&) const = default;
};

// The keys of a build: none (policies are used unsigned, as before signing
// existed), the current key, or the current key and the next one.
inline constexpr size_t kMaxPinnedPolicyKeys = 2;

// What this computer has accepted so far: the highest serial, and the ids
// of the keys retired here. A key is retired once a policy signed by the
// key after it was accepted. Ids rather than a flag: a later assistant
// pins the next key as its current one, and must not find it retired by
// the rotation that brought it in.
struct PolicyTrustRecord {
  uint64_t highest_serial = 0;
  std::vector<std::string> retired_key_ids;

  bool operator==(const PolicyTrustRecord&) const = default;
};

// The record remembers this many retired ids, the newest ones: an id older
// than that is pinned by no assistant still in use.
inline constexpr size_t kMaxRetiredPolicyKeys = 16;

// A wrong clock is tolerated this long either way: an expiry a day past
// still holds, and a serial may lie up to a day ahead.
inline constexpr uint64_t kPolicyClockTolerance = 24 * 60 * 60;

inline constexpr char kPolicyUnsignedMessage[] = "正式更新策略没有签名，已停止当前操作。";
inline constexpr char kPolicySignatureFormatMessage[] =
    "正式更新策略的签名格式无效，已停止当前操作。";
inline constexpr char kPolicyUnknownKeyMessage[] = "正式更新策略由未知的密钥签名，已停止当前操作。";
inline constexpr char kPolicyRetiredKeyMessage[] =
    "正式更新策略由已停用的旧密钥签名，已停止当前操作。";
inline constexpr char kPolicyBadSignatureMessage[] = "正式更新策略的签名无效，已停止当前操作。";
inline constexpr char kPolicyExpiredMessage[] =
    "正式更新策略已过期，已停止当前操作。请确认电脑的日期和时间正确。";
inline constexpr char kPolicyReplayedMessage[] =
    "正式更新策略早于这台电脑已接受过的策略，已停止当前操作。";
inline constexpr char kPolicyFromTheFutureMessage[] =
    "正式更新策略的签名时间晚于电脑时间一天以上，已停止当前操作。请确认电脑的日期和时间正确。";

// Verifies a signature: the platform's ECDSA P-256 in the product, a
// recording stand-in in some tests.
using PolicySignatureVerifier = std::function<bool(std::span<const uint8_t> public_key,
                                                   std::string_view message,
                                                   std::span<const uint8_t> sig)>;

// Judges a read policy against the build's keys and this computer's record,
// at `now` (UTC seconds): the record to keep once the policy is accepted,
// or the message of the first rule it breaks. With no keys every policy is
// accepted as it is and the record stays. With keys, in this order: a
// policy must use the object form and carry all four signature keys with
// their types, name a pinned key not retired here, verify against it, not have expired more than
// the tolerance ago, and have a serial no lower than the highest accepted here (an equal one is the
// same policy fetched again) and no further ahead of the clock than the tolerance.
Result<PolicyTrustRecord> judge_policy_signature(const BootstrapPolicy& policy,
                                                 std::span<const PinnedPolicyKey> keys,
                                                 const PolicyTrustRecord& record,
                                                 uint64_t now,
                                                 const PolicySignatureVerifier& verify);

// How a policy fetch judges what it receives: the build's keys, this
// computer's record, the clock (UTC seconds) and the verifier. Without
// keys (the default) policies are used as before signing existed and no
// record is read or kept.
struct PolicyTrust {
  std::vector<PinnedPolicyKey> keys;
  std::function<Result<PolicyTrustRecord>()> read_record;
  std::function<Status(const PolicyTrustRecord&)> keep_record;
  std::function<uint64_t()> now;
  PolicySignatureVerifier verify;
};

// Whether `id` is a valid key id: 1 to 16 ASCII letters, digits or "-".
bool is_valid_policy_key_id(std::string_view id);

// The keys of "ID=BASE64;ID=BASE64", the form a build is configured with:
// up to two entries (the current key, then the next), each a valid id and
// the standard base64 of an uncompressed point (whether it lies on the
// curve only verifying tells). Empty text: no keys. Ids and keys must
// differ. The message says what is wrong, in English: release engineers
// and their tools read it, not the assistant's users.
Result<std::vector<PinnedPolicyKey>> parse_pinned_policy_keys(std::string_view text);

// Whether `id` is retired on this computer.
bool is_retired_policy_key(const PolicyTrustRecord& record, std::string_view id);

}  // namespace velmo

#endif  // VELMO_NETWORK_POLICY_TRUST_H_
