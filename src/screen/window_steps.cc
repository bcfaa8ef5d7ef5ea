/*
 * Starts the window's own steps on a worker and applies a check step's effect once its result
 * arrives. Starting a step records it in state.step, and take_events then takes only step results
 * until the step is taken back. Check results dispatch here by step kind: a re-check restarts the
 * Checking screen and fetches a policy anew, a chosen directory becomes the install directory, and
 * a policy check marks the policy ready. Opening results are handled in ui_events.
 */
#include "screen/window_steps.h"

#include <utility>

#include "screen/open_workbench.h"

namespace velmo {

namespace {

void apply_recheck(UiState& state, const EnvironmentCheck& check, const UiServices& services) {
  state.screen = Screen::Checking;
  // The bar restarts at 4, the starting point of advance_check's three-step climb.
  state.progress = 4;
  state.message.reset();
  state.intro_tick = kIntroIdle;
  apply_environment_check(state, check);
  // The earlier policy's readiness is cleared right after the fetch starts. No policy event can
  // arrive in between, because events are applied only on this thread's timer.
  services.start_policy_check();
  // The earlier answer stops counting at once.
  state.policy_ready = false;
}

void apply_chosen_directory(UiState& state,
                            const std::string& chosen_dir,
                            const EnvironmentCheck& check) {
  // The folder is marked as chosen by the user and becomes the install directory together with its
  // check.
  state.install_dir = InstallDir{chosen_dir, true};
  apply_environment_check(state, check);
  state.screen = Screen::Ready;
  state.progress = 100;
  state.message.reset();
  // The intro plays only when the report says the system is supported.
  state.intro_tick = is_supported(state) ? 0 : kIntroIdle;
}

void apply_policy_check(UiState& state, const EnvironmentCheck& check) {
  apply_environment_check(state, check);
  // The policy counts as ready only from this point, so advance_check can only now finish the
  // check.
  state.policy_ready = true;
  state.message.reset();
}

}  // namespace

void start_check_step(UiState& state,
                      WindowStep step,
                      const std::optional<std::string>& install_dir,
                      const UiServices& services) {
  // Recording the step before the worker starts means its result cannot arrive while nothing waits
  // for it.
  state.step = std::move(step);
  // The check function, the directory and the release are copied now, so later changes to the
  // record do not reach the running check.
  services.start_step([check = services.check_environment, install_dir, release = state.release] {
    return WorkerEvent::environment_checked(check(install_dir, release));
  });
}

void start_opening_step(UiState& state, WindowStepKind kind, const UiServices& services) {
  state.step = WindowStep{kind};
  // The copy of the services goes with the worker; the window may change
  // its own meanwhile.
  services.start_step([install_dir = state.install_dir_path(), services] {
    Status opened = open_workbench(install_dir, services);
    return opened ? WorkerEvent::workbench_opened()
                  : WorkerEvent::workbench_open_failed(std::move(opened.error()));
  });
}

bool is_check_step(WindowStepKind kind) {
  switch (kind) {
    case WindowStepKind::kRecheck:
    case WindowStepKind::kChosenDirectory:
    case WindowStepKind::kPolicyArrived:
      return true;
    case WindowStepKind::kOpenWorkbench:
    case WindowStepKind::kOpenAfterInstall:
      return false;
  }
  // This line is reached only for a value outside the listed kinds.
  return false;
}

void apply_checked_step(UiState& state,
                        const WindowStep& step,
                        const EnvironmentCheck& check,
                        const UiServices& services) {
  switch (step.kind) {
    case WindowStepKind::kRecheck:
      apply_recheck(state, check, services);
      return;
    case WindowStepKind::kChosenDirectory:
      apply_chosen_directory(state, step.chosen_dir, check);
      return;
    case WindowStepKind::kPolicyArrived:
      apply_policy_check(state, check);
      return;
    case WindowStepKind::kOpenWorkbench:
    case WindowStepKind::kOpenAfterInstall:
      // Opening results never come through here, because apply_opened takes them first.
      return;
  }
}

}  // namespace velmo
