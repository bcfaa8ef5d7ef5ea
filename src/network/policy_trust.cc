/*
 * Decides whether a parsed bootstrap policy may be used, given the build's pinned keys and this
 * computer's trust record, and reads those keys from their configuration text.
 * judge_policy_signature applies its checks in a fixed order: form and presence of the signature
 * keys, key lookup, retirement, then verification through the injected verifier over the text
 * signed_policy_message builds, then expiry and the serial window. On success it returns an
 * updated copy of the record rather than changing the one passed in. That copy raises the highest
 * serial and, when the second pinned key signed, retires the first.
 */
#include "network/policy_trust.h"

#include <algorithm>
#include <optional>

#include "network/signed_policy_message.h"
#include "platform/base64.h"
#include "platform/ecdsa_p256.h"

namespace velmo {

namespace {

constexpr size_t kMaxKeyIdLength = 16;

// Plain ASCII ranges, so any byte above 0x7F, including every UTF-8 lead or continuation byte, is
// refused.
bool is_key_id_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// All four keys, each with its type; nothing else is judged here.
bool carries_signature(const PolicySignatureFields& fields) {
  // Presence alone suffices here: a field holds a value only when its JSON type was right, and a
  // wrong type has already set `malformed`.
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
  // Dereferences the optionals; callers reach this only after carries_signature held.
  const std::optional<std::vector<uint8_t>> signature = decode_base64(*fields.signature);
  // A signature of the wrong decoded length fails here without the verifier being called.
  if (!signature || signature->size() != kP256SignatureBytes) {
    return false;
  }
  // Nothing when a field holds a line break; the short-circuit below then returns false without
  // calling `verify`.
  const std::optional<std::string> message =
      signed_policy_message(policy, *fields.serial, *fields.expires);
  return message && verify(key.public_key, *message, *signature);
}

// Adds `id` to the retired keys once, dropping the oldest beyond the limit.
void retire_policy_key(PolicyTrustRecord& record, const std::string& id) {
  if (is_retired_policy_key(record, id)) {
    return;
  }
  record.retired_key_ids.push_back(id);
  // Only one id is added per call, so at most one is dropped: with 16 ids held, a 17th pushes out
  // the first, the oldest.
  if (record.retired_key_ids.size() > kMaxRetiredPolicyKeys) {
    record.retired_key_ids.erase(record.retired_key_ids.begin());
  }
}

// "a=X;b=Y" gives "a=X" and "b=Y"; a trailing ';' gives an empty last entry, and empty text gives
// one empty entry, both later refused for lacking '='.
std::vector<std::string_view> split_entries(std::string_view text) {
  std::vector<std::string_view> entries;
  for (;;) {
    const size_t end = text.find(';');
    entries.push_back(text.substr(0, end));
    if (end == std::string_view::npos) {
      return entries;
    }
    text.remove_prefix(end + 1);
  }
}

Result<PinnedPolicyKey> parse_key_entry(std::string_view entry) {
  // Splits at the first '=', so base64 padding after the key stays in the key part: "cur=QUJD=="
  // gives id "cur".
  const size_t equals = entry.find('=');
  if (equals == std::string_view::npos) {
    return fail("policy key entry '" + std::string(entry) + "' is not ID=PUBLIC");
  }
  const std::string id(entry.substr(0, equals));
  if (!is_valid_policy_key_id(id)) {
    return fail("policy key id '" + id + "' is not 1 to 16 letters, digits or '-'");
  }
  std::optional<std::vector<uint8_t>> point = decode_base64(entry.substr(equals + 1));
  if (!point || point->size() != kP256PublicKeyBytes || (*point)[0] != 0x04) {
    return fail("policy key '" + id +
                "' is not the base64 of a 65-byte uncompressed P-256 public key");
  }
  return PinnedPolicyKey{id, std::move(*point)};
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
  // Without keys nothing in the policy is read, not even `malformed`, and the record comes back
  // unchanged.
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
  // Once the vendor's next key has been seen here, a leaked older key can
  // no longer sign for this computer.
  if (is_retired_policy_key(record, *fields.key_id)) {
    return fail(kPolicyRetiredKeyMessage);
  }
  // Runs after the retirement check, so a retired key is refused without any verification.
  if (!verifies(policy, keys[*index], verify)) {
    return fail(kPolicyBadSignatureMessage);
  }
  // Tested as `expires < now` first so the unsigned subtraction cannot wrap. With now 1000000:
  // expires 950000 is 50000 s past and holds, 900000 is 100000 s past and fails.
  if (*fields.expires < now && now - *fields.expires > kPolicyClockTolerance) {
    return fail(kPolicyExpiredMessage);
  }
  // An equal serial passes, as the same policy fetched again.
  if (*fields.serial < record.highest_serial) {
    return fail(kPolicyReplayedMessage);
  }
  // Accepting a serial far ahead would refuse every honest policy after it
  // until the clock caught up.
  if (*fields.serial > now && *fields.serial - now > kPolicyClockTolerance) {
    return fail(kPolicyFromTheFutureMessage);
  }
  PolicyTrustRecord kept = record;
  // The check above keeps the serial no lower than the record's, so this stores the policy's
  // serial.
  kept.highest_serial = std::max(record.highest_serial, *fields.serial);
  // Index 1 is the next key; accepting its policy retires the current key in the returned record,
  // so later policies signed by keys[0] are refused.
  if (*index == 1) {
    retire_policy_key(kept, keys[0].id);
  }
  return kept;
}

bool is_retired_policy_key(const PolicyTrustRecord& record, std::string_view id) {
  return std::find(record.retired_key_ids.begin(), record.retired_key_ids.end(), id) !=
         record.retired_key_ids.end();
}

Result<std::vector<PinnedPolicyKey>> parse_pinned_policy_keys(std::string_view text) {
  std::vector<PinnedPolicyKey> keys;
  // Handled first because split_entries would turn empty text into one empty entry that fails to
  // parse.
  if (text.empty()) {
    return keys;
  }
  for (const std::string_view entry : split_entries(text)) {
    // Tested before parsing, so a third entry is refused for the count even when it is malformed.
    if (keys.size() == kMaxPinnedPolicyKeys) {
      return fail("at most " + std::to_string(kMaxPinnedPolicyKeys) +
                  " policy keys: the current one and the next");
    }
    ASSIGN_OR_RETURN(PinnedPolicyKey key, parse_key_entry(entry));
    for (const PinnedPolicyKey& earlier : keys) {
      // Both the id and the point bytes must differ from every earlier entry.
      if (earlier.id == key.id || earlier.public_key == key.public_key) {
        return fail("policy key '" + key.id + "' repeats an id or a key");
      }
    }
    keys.push_back(std::move(key));
  }
  return keys;
}

}  // namespace velmo
