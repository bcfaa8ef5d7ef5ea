#ifndef VELMO_TESTS_UNIT_UI_TEST_STATE_H_
#define VELMO_TESTS_UNIT_UI_TEST_STATE_H_

#include <cstdint>

#include "network/verified_release.h"
#include "screen/ui_state.h"

namespace velmo::test {

inline constexpr char kTestInstallDir[] = "D:\\IDE";
inline constexpr char kTestOsLabel[] = "Windows 11 x64 · Build 22631";

// The release of an accepted policy: version 2.3.4, a 123.456789 MB installer.
inline VerifiedRelease test_release() {
  return VerifiedRelease{"2.3.4", "https://localhost/v1/downloads/x", std::string(64, 'A'),
                         123'456'789};
}

// Short names of the workbench's ratings for the tables of cases.
inline constexpr InstalledStatus kNotInstalled = InstalledStatus::kNotInstalled;
inline constexpr InstalledStatus kOutdated = InstalledStatus::kOutdated;
inline constexpr InstalledStatus kCurrent = InstalledStatus::kCurrent;

// A record as the check after an accepted policy leaves it: install
// directory D:\IDE, the runtime present, the workbench rated `ws` (present
// only when current), the release test_release().
inline UiState checked_state(Screen screen, InstalledStatus ws, bool supported = true) {
  UiState state;
  state.screen = screen;
  state.workbench_state = ws;
  state.install_dir = InstallDir{kTestInstallDir, false};
  EnvironmentReport report;
  report.os_label = kTestOsLabel;
  report.supported = supported;
  report.present.set(Component::WebView2Runtime);
  report.present.set(Component::Workbench, ws == kCurrent);
  state.report = report;
  state.release = test_release();
  return state;
}

}  // namespace velmo::test

#endif  // VELMO_TESTS_UNIT_UI_TEST_STATE_H_
