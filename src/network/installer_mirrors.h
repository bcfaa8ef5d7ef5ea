#ifndef VELMO_NETWORK_INSTALLER_MIRRORS_H_
#define VELMO_NETWORK_INSTALLER_MIRRORS_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace velmo {

// The most mirrors a policy may name. A policy is read before anything
// vouches for it, so the list is bounded: a hostile answer cannot make the
// assistant walk through thousands of hosts.
inline constexpr size_t kMaxInstallerMirrors = 8;

// Accepts the mirrors of `download_url` for `latest_version`: at most
// kMaxInstallerMirrors, each one an address validate_installer_url accepts
// (so it differs from `download_url` by its host only), and every host
// named once, the primary's included (ASCII case-insensitive, as host names
// are). A mirror that repeats a host would only make the assistant ask the
// same server twice; such a list is refused as malformed rather than
// cleaned up, so the service learns of the mistake. The first broken rule
// gives its message: validate_installer_url's for an address, the policy
// format message for the count or a repeated host. `download_url` must
// already be valid.
Status validate_installer_mirrors(std::span<const std::string> mirrors,
                                  std::string_view download_url,
                                  std::string_view latest_version);

}  // namespace velmo

#endif  // VELMO_NETWORK_INSTALLER_MIRRORS_H_
