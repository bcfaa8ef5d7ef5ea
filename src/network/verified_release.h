#ifndef VELMO_NETWORK_VERIFIED_RELEASE_H_
#define VELMO_NETWORK_VERIFIED_RELEASE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace velmo {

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

  bool operator==(const VerifiedRelease&) const = default;
};

// The message of every step that needs a release while no policy was
// accepted yet.
inline constexpr char kNoReleaseYet[] = "尚未取得正式版本策略，请重新检测。";

}  // namespace velmo

#endif  // VELMO_NETWORK_VERIFIED_RELEASE_H_
