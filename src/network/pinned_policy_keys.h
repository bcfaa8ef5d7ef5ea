#ifndef VELMO_NETWORK_PINNED_POLICY_KEYS_H_
#define VELMO_NETWORK_PINNED_POLICY_KEYS_H_

#include <string_view>
#include <vector>

#include "network/policy_trust.h"

namespace velmo {

// The policy keys this program was built with, as "ID=BASE64;ID=BASE64"
// (empty: none). Each program defines it in a file generated at configure
// time (cmake/PolicyKeys.cmake), so a test build can carry test keys in one
// program and none in the others.
std::string_view built_in_policy_keys_text();

// The same keys, read once. Configure time has checked the text with the
// same rules; should it still not read, the program holds one key nobody
// can sign for, so it refuses every policy instead of taking them unsigned.
const std::vector<PinnedPolicyKey>& built_in_policy_keys();

}  // namespace velmo

#endif  // VELMO_NETWORK_PINNED_POLICY_KEYS_H_
