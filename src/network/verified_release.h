#ifndef VELMO_NETWORK_VERIFIED_RELEASE_H_
#define VELMO_NETWORK_VERIFIED_RELEASE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// Who signed an accepted policy, and its serial and expiry (UTC seconds).
struct AcceptedPolicySignature {
  std::string key_id;
  uint64_t serial = 0;
  uint64_t expires = 0;

  bool operator==(const AcceptedPolicySignature&) const = default;
};

// The workbench release the vendor's policy offered, after validation. It
// is handed on as a value: whoever started the policy check keeps it and
// passes it to what needs it, so nothing reads it from a shared place.
struct VerifiedRelease {
  std::string latest_version;
  std::string download_url;
  std::string sha256;
  uint64_t installer_bytes = 0;
  // Other hosts serving the same installer, in the policy's order; empty
  // when the policy names none.
  std::vector<std::string> mirrors;
  // The signature the policy was accepted with; nothing in a build
  // without policy keys.
  std::optional<AcceptedPolicySignature> signature;

  bool operator==(const VerifiedRelease&) const = default;
};

// The message of every step that needs a release while no policy was
// accepted yet.
inline constexpr char kNoReleaseYet[] = "尚未取得正式版本策略，请重新检测。";

}  // namespace velmo

#endif  // VELMO_NETWORK_VERIFIED_RELEASE_H_
