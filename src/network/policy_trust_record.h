#ifndef VELMO_NETWORK_POLICY_TRUST_RECORD_H_
#define VELMO_NETWORK_POLICY_TRUST_RECORD_H_

#include <optional>
#include <string>
#include <string_view>

#include "network/policy_trust.h"

namespace velmo {

// The file this computer keeps its record in, in the protected data
// directory.
inline constexpr char kPolicyTrustFileName[] = "policy-trust.json";

// The record as the file holds it:
// {"highestSerial":N,"retiredKeyIds":["ID",...]}, one line.
std::string policy_trust_record_text(const PolicyTrustRecord& record);

// The record of such a text: nothing when it is not strict JSON of that
// shape, an id is not a valid key id, or it lists more ids than a record
// keeps.
std::optional<PolicyTrustRecord> parse_policy_trust_record(std::string_view text);

// What two records together have seen: the higher serial, and the retired
// ids of both (`older`'s first), the newest ones kept. Two assistants that
// accept policies at the same time thus never lower what the other wrote.
PolicyTrustRecord merged_policy_trust_records(const PolicyTrustRecord& older,
                                              const PolicyTrustRecord& newer);

}  // namespace velmo

#endif  // VELMO_NETWORK_POLICY_TRUST_RECORD_H_
