/*
 * Holds the helpers around the window's state record. One is a lock-guarded, process-wide install
 * start time that the text inputs read. The others write a finished environment check into the
 * record, switch to the Failed screen and log it, and count how many components are still missing.
 */
#include "screen/ui_state.h"

#include <utility>

#include "platform/run_log.h"

namespace velmo {

void InstallStartTime::set(std::optional<Instant> instant) {
  // set and get lock the same mutex, so a reader never sees a half-written time.
  std::lock_guard lock(mutex_);
  instant_ = instant;
}

std::optional<InstallStartTime::Instant> InstallStartTime::get() const {
  std::lock_guard lock(mutex_);
  return instant_;
}

InstallStartTime& install_start_time() {
  // A function-local static is created once, on first use, and C++ makes that creation
  // thread-safe.
  static InstallStartTime slot;
  return slot;
}

void apply_environment_check(UiState& state, const EnvironmentCheck& check) {
  state.report = check.report;
  // Without a known install location the previous rating stays.
  if (check.workbench_status) {
    state.workbench_state = *check.workbench_status;
  }
  // The runtime comes first: until it is present it is what the screen
  // reports on.
  state.current_component = check.report.present.contains(Component::WebView2Runtime)
                                ? Component::Workbench
                                : Component::WebView2Runtime;
}

void fail_with(UiState& state, std::string message) {
  log_error("window", message);
  state.screen = Screen::Failed;
  state.message = std::move(message);
}

bool is_supported(const UiState& state) {
  return state.report && state.report->supported;
}

// With no report, both components count as missing.
int components_to_install(const UiState& state) {
  if (!state.report) {
    return 2;
  }
  const bool webview2 = state.report->present.contains(Component::WebView2Runtime);
  const bool workbench = state.report->present.contains(Component::Workbench);
  // For example, with the runtime present and the workbench absent, this returns 0 + 1 = 1.
  return (webview2 ? 0 : 1) + (workbench ? 0 : 1);
}

}  // namespace velmo
