#ifndef VELMO_TOOLS_VELMO_DIAG_DIAG_RELEASE_H_
#define VELMO_TOOLS_VELMO_DIAG_DIAG_RELEASE_H_

#include <nlohmann/json.hpp>

#include "network/verified_release.h"

namespace velmo::diag {

// The accepted release as the policy command prints it: latestVersion,
// downloadUrl, sha256, installerBytes and mirrors, in this order. The
// mirrors are always present, an empty array when the policy names none, so
// scripts need not tell an absent key from an empty list. A policy accepted
// by its signature adds keyId, serial and expires (UTC seconds).
nlohmann::ordered_json release_json(const VerifiedRelease& release);

}  // namespace velmo::diag

#endif  // VELMO_TOOLS_VELMO_DIAG_DIAG_RELEASE_H_
