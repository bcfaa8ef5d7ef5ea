#ifndef VELMO_TESTS_UNIT_RELEASE_FIXTURE_H_
#define VELMO_TESTS_UNIT_RELEASE_FIXTURE_H_

#include <cstdint>
#include <string>

#include "network/verified_release.h"

namespace velmo::test {

// The release an accepted policy offers for `latest_version`, with an
// installer of `installer_bytes`.
inline VerifiedRelease release_of(const std::string& latest_version,
                                  uint64_t installer_bytes = 100) {
  return VerifiedRelease{
      .latest_version = latest_version,
      .download_url = "https://localhost/v1/downloads/x",
      .sha256 = std::string(64, 'A'),
      .installer_bytes = installer_bytes,
  };
}

}  // namespace velmo::test

#endif  // VELMO_TESTS_UNIT_RELEASE_FIXTURE_H_
