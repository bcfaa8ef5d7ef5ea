#ifndef VELMO_TOOLS_VELMO_PACK_POLICY_SIGNING_H_
#define VELMO_TOOLS_VELMO_PACK_POLICY_SIGNING_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "network/policy_trust.h"
#include "platform/ecdsa_p256.h"
#include "platform/result.h"

namespace velmo::pack {

// Who signs a policy and for how long it holds.
struct PolicySigning {
  P256KeyPair key;
  std::string key_id;
  uint64_t serial = 0;   // the UTC second of signing unless told otherwise
  uint64_t expires = 0;  // UTC seconds
};

// The longest a signed policy may hold: a leaked policy stays usable until
// it expires, so years are never right.
inline constexpr uint64_t kMaxPolicyValidDays = 366;

// `policy` (a compact JSON document the assistant accepts) with keyId,
// serial, expires and signature added after its fields. The result is
// judged the way a build pinning only this key would judge it at `now`,
// on a computer that has accepted nothing yet, so a policy every assistant
// would refuse is never written.
Result<std::string> sign_release_policy(const std::string& policy,
                                        const PolicySigning& signing,
                                        uint64_t now);

// What verify-policy reports of a policy that passed.
struct CheckedPolicySignature {
  std::string key_id;
  uint64_t serial = 0;
  uint64_t expires = 0;
};

// Judges the policy text as a build pinning `keys` would at `now`, on a
// computer that has accepted nothing yet: the assistant's own reader and
// judge, so the message is the one its users would read.
Result<CheckedPolicySignature> check_policy_signature(std::string_view policy,
                                                      std::span<const PinnedPolicyKey> keys,
                                                      uint64_t now);

}  // namespace velmo::pack

#endif  // VELMO_TOOLS_VELMO_PACK_POLICY_SIGNING_H_
