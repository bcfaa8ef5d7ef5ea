#ifndef VELMO_ENVIRONMENT_POLICY_TRUST_STORE_H_
#define VELMO_ENVIRONMENT_POLICY_TRUST_STORE_H_

#include <string>

#include "network/policy_trust.h"
#include "platform/result.h"

namespace velmo {

// Where this computer's record of accepted policies lives: policy-trust.json
// in the protected data directory.
std::string policy_trust_record_path();

// This computer's record. No file yet, or one another account could have
// put there, is a computer that has accepted nothing. A protected file that
// cannot be read as a record refuses every signed policy until it is
// removed: guessing a lower serial would let an older policy in again.
Result<PolicyTrustRecord> read_policy_trust_record();

// Keeps `record` together with what the file holds already (the higher
// serial, every retired key), written under a new name and then renamed
// over the old record, so a failure leaves the old record whole.
Status keep_policy_trust_record(const PolicyTrustRecord& record);

// The trust every policy fetch of this program uses: the keys it was built
// with, the record above, the system clock and ECDSA P-256.
PolicyTrust machine_policy_trust();

}  // namespace velmo

#endif  // VELMO_ENVIRONMENT_POLICY_TRUST_STORE_H_
