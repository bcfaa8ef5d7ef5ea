#include "network/policy_trust.h"

#include <algorithm>
#include <optional>

#include "network/signed_policy_message.h"
#include "platform/base64.h"

namespace velmo {

namespace {

constexpr size_t kMaxKeyIdLength = 16;
constexpr size_t kRawSignatureBytes = 64;

bool is_key_id_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// All four keys, each with its type; nothing else is judged here.
bool carries_signature(const PolicySignatureFields& fields) {
  return fields.key_id && fields.serial && fields.expires && fields.signature;
}

// The position of the key the policy names: 0 the current, 1 the next.
std::optional<size_t> key_index(std::span<const PinnedPolicyKey> keys, std::string_view id) {
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].id == id) {
      return i;
    }
  }
  return std::nullopt;
}

bool verifies(const BootstrapPolicy& policy,
              const PinnedPolicyKey& key,
              const PolicySignatureVerifier& verify) {
  const PolicySignatureFields& fields = policy.signature;
  const std::optional<std::vector<uint8_t>> signature = decode_base64(*fields.signature);
  if (!signature || signature->size() != kRawSignatureBytes) {
    return false;
  }
  const std::optional<std::string> message =
      signed_policy_message(policy, *fields.serial, *fields.expires);
  return message && verify(key.public_key, *message, *signature);
}

}  // namespace

bool is_valid_policy_key_id(std::string_view id) {
  return !id.empty() && id.size() <= kMaxKeyIdLength &&
         std::all_of(id.begin(), id.end(), is_key_id_character);
}

Result<PolicyTrustRecord> judge_policy_signature(const BootstrapPolicy& policy,
                                                 std::span<const PinnedPolicyKey> keys,
                                                 const PolicyTrustRecord& record,
                                                 uint64_t now,
                                                 const PolicySignatureVerifier& verify) {
  if (keys.empty()) {
    return record;
  }
  const PolicySignatureFields& fields = policy.signature;
  if (fields.malformed) {
    return fail(kPolicySignatureFormatMessage);
  }
  if (policy.array_form || !carries_signature(fields)) {
    return fail(kPolicyUnsignedMessage);
  }
  const std::optional<size_t> index = key_index(keys, *fields.key_id);
  if (!index) {
    return fail(kPolicyUnknownKeyMessage);
  }
  // Once the vendor's next key has been seen here, a leaked current key
  // can no longer sign for this computer.
  if (*index == 0 && keys.size() > 1 && record.next_key_seen) {
    return fail(kPolicyRetiredKeyMessage);
  }
  if (!verifies(policy, keys[*index], verify)) {
    return fail(kPolicyBadSignatureMessage);
  }
  if (*fields.expires < now && now - *fields.expires > kPolicyClockTolerance) {
    return fail(kPolicyExpiredMessage);
  }
  if (*fields.serial < record.highest_serial) {
    return fail(kPolicyReplayedMessage);
  }
  // Accepting a serial far ahead would refuse every honest policy after it
  // until the clock caught up.
  if (*fields.serial > now && *fields.serial - now > kPolicyClockTolerance) {
    return fail(kPolicyFromTheFutureMessage);
  }
  return PolicyTrustRecord{std::max(record.highest_serial, *fields.serial),
                           record.next_key_seen || *index == 1};
}

}  // namespace velmo
