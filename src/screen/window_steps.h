#ifndef VELMO_SCREEN_WINDOW_STEPS_H_
#define VELMO_SCREEN_WINDOW_STEPS_H_

#include <optional>
#include <string>

#include "environment/environment_report.h"
#include "screen/ui_services.h"
#include "screen/ui_state.h"
#include "screen/window_step.h"

namespace velmo {

// Starts `step`: the check of `install_dir` (when known) against the
// record's release, on a worker. The record waits for it.
void start_check_step(UiState& state,
                      WindowStep step,
                      const std::optional<std::string>& install_dir,
                      const UiServices& services);

// Starts handing the workbench of the record's install directory over to
// the launcher (`kind` is kOpenWorkbench or kOpenAfterInstall), on a worker.
// The record waits for it.
void start_opening_step(UiState& state, WindowStepKind kind, const UiServices& services);

// Whether the step waits for a check, or for the hand-over.
bool is_check_step(WindowStepKind kind);

// What the check a step waited for does to the record, by the step's kind:
// a re-check goes back to Checking and starts the policy check; a chosen
// folder becomes the install directory, on Ready; after the policy arrived
// the policy is ready.
void apply_checked_step(UiState& state,
                        const WindowStep& step,
                        const EnvironmentCheck& check,
                        const UiServices& services);

}  // namespace velmo

#endif  // VELMO_SCREEN_WINDOW_STEPS_H_
