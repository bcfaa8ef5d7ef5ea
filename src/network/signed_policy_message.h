#ifndef VELMO_NETWORK_SIGNED_POLICY_MESSAGE_H_
#define VELMO_NETWORK_SIGNED_POLICY_MESSAGE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "network/policy_document.h"

namespace velmo {

// The first line of the text a policy signature covers; a new format of
// that text gets a new line, so an old signature never verifies under it.
inline constexpr char kSignedPolicyFormatLine[] = "VelmoQen bootstrap policy signature 1";

// The text a policy's signature covers, built from the policy's fields
// rather than from its JSON bytes, so no JSON canonical form is needed and
// the signer's and the assistant's JSON writers and readers may differ:
//
//   VelmoQen bootstrap policy signature 1
//   currentVersion=...
//   minSupportedVersion=...
//   latestVersion=...
//   downloadUrl=...
//   updateSha256=...            (upper case)
//   installerBytes=...          (decimal; empty when absent or null)
//   target=...
//   arch=...
//   mirror=...                  (one line per mirror, in document order)
//   serial=...                  (decimal)
//   expires=...                 (decimal)
//
// UTF-8, each line ending in one line feed. Nothing when a field holds a
// line feed or carriage return, which would let one field pose as two
// (validated fields never do).
std::optional<std::string> signed_policy_message(const BootstrapPolicy& policy,
                                                 uint64_t serial,
                                                 uint64_t expires);

}  // namespace velmo

#endif  // VELMO_NETWORK_SIGNED_POLICY_MESSAGE_H_
