/*
 * Applies the worker events drained from the receiver slot to the window's state record, one after
 * another in arrival order. While a window step is pending, only that step's results are taken.
 * Check results go on to window_steps, and opening results either end the loop or show a failure.
 * Installation and launch events move the screen, the progress and the message directly. A
 * terminal event drops the slot once it has been applied, and a Quit from any event in the batch
 * becomes the whole batch's answer.
 */
#include "screen/ui_events.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "screen/window_steps.h"

namespace velmo {

namespace {

constexpr char kUpdateFinished[] = "VelmoQen工作台已经更新完成。";
constexpr char kInstallFinished[] = "全部缺失组件已经安装完成。";

// Without a report, only the workbench rating and the progress change.
void mark_installed(UiState& state, Component component) {
  if (state.report) {
    state.report->present.set(component);
    state.report->ready.set(component);
  }
  if (component == Component::Workbench) {
    state.workbench_state = InstalledStatus::kCurrent;
  }
  state.progress = 100;
}

// Clearing the install start time stops the elapsed-seconds text, since no installer step runs
// anymore.
void show_finished(UiState& state) {
  install_start_time().set(std::nullopt);
  state.screen = Screen::Finished;
  state.progress = 100;
  state.message = state.is_update ? kUpdateFinished : kInstallFinished;
}

void finish_installation(UiState& state, const UiServices& services) {
  // std::exchange consumes the request, so a second completion shows the finished screen instead
  // of opening the workbench again.
  if (!std::exchange(state.open_after_finish, false)) {
    show_finished(state);
    return;
  }
  if (!state.install_dir) {
    show_finished(state);
    // Calling show_finished first clears the start time and sets the progress. fail_with then
    // replaces the screen and the message with Failed.
    fail_with(state, kNoIdeInstallDir);
    return;
  }
  // The installation's screen stays while the workbench is handed over: on
  // success the window ends, and only a failure shows a screen of its own.
  start_opening_step(state, WindowStepKind::kOpenAfterInstall, services);
}

// The step the record waits for, taken from it when it is of the kind
// `wanted` says; a result nobody waits for is dropped.
std::optional<WindowStep> take_step(UiState& state, bool (*wanted)(WindowStepKind)) {
  // If the pending step is of another kind, it stays in the record untouched.
  if (!state.step || !wanted(state.step->kind)) {
    return std::nullopt;
  }
  return std::exchange(state.step, std::nullopt);
}

bool is_opening_step(WindowStepKind kind) {
  return !is_check_step(kind);
}

AfterEvents apply_opened(UiState& state, WorkerEvent& event) {
  const std::optional<WindowStep> step = take_step(state, is_opening_step);
  // No opening step was pending, so the result is ignored and the record keeps its state.
  if (!step) {
    return AfterEvents::Applied;
  }
  if (event.tag == WorkerEventTag::WorkbenchOpened) {
    // On success the screen is left as it is, because the loop ends.
    return AfterEvents::Quit;
  }
  if (step->kind == WindowStepKind::kOpenAfterInstall) {
    // After an installation, the finished state is set before the failure, just as
    // finish_installation does when no directory is known.
    show_finished(state);
  }
  fail_with(state, std::move(event.message));
  return AfterEvents::Applied;
}

AfterEvents apply_one(UiState& state, WorkerEvent& event, const UiServices& services) {
  switch (event.tag) {
    case WorkerEventTag::PolicyReady:
      // The policy counts as ready once the environment was checked
      // against it.
      state.release = std::move(event.release);
      // The release is stored first because start_check_step copies state.release into the worker.
      // Swapping these two lines would check the new environment against the old release.
      start_check_step(state, WindowStep{WindowStepKind::kPolicyArrived}, state.install_dir_path(),
                       services);
      break;
    case WorkerEventTag::EnvironmentChecked:
      // Without a pending check step, or without an environment in the event, the result is
      // dropped.
      if (const std::optional<WindowStep> step = take_step(state, is_check_step);
          step && event.environment) {
        apply_checked_step(state, *step, *event.environment, services);
      }
      break;
    case WorkerEventTag::WorkbenchOpened:
    case WorkerEventTag::WorkbenchOpenFailed:
      return apply_opened(state, event);
    case WorkerEventTag::PolicyFailed:
      // Turning the intro animation idle stops the title animation on the failure screen.
      state.intro_tick = kIntroIdle;
      state.policy_ready = false;
      state.screen = Screen::Failed;
      state.message = std::move(event.message);
      break;
    case WorkerEventTag::Progress:
      // Downloading is not an installer step, so any elapsed time shown earlier stops.
      install_start_time().set(std::nullopt);
      state.current_component = event.component;
      // The clamp is done on the unsigned value before the cast, so the cast always fits. For
      // example, 150 becomes 100.
      state.progress = static_cast<int32_t>(std::min<uint32_t>(event.percent, 100));
      state.screen = Screen::Downloading;
      state.message = std::move(event.message);
      break;
    case WorkerEventTag::Installing:
      // Each installer step restarts the sweep animation and records its own start time.
      state.install_sweep = 0;
      install_start_time().set(services.now());
      state.current_component = event.component;
      state.progress = 0;
      state.screen = Screen::InstallInProgress;
      state.message = std::move(event.message);
      break;
    case WorkerEventTag::ComponentInstalled:
      mark_installed(state, event.component);
      // The launch's update step is over: the startup window may be closed
      // again while the workbench starts.
      if (state.launch_mode && state.screen == Screen::InstallInProgress) {
        // On a later tick the Checking screen just advances the bar again.
        state.screen = Screen::Checking;
      }
      break;
    case WorkerEventTag::ComponentDownloaded:
      if (state.report) {
        state.report->ready.set(event.component);
      }
      state.progress = 100;
      break;
    case WorkerEventTag::InstallCompleted:
      finish_installation(state, services);
      break;
    case WorkerEventTag::InstallFailed:
      install_start_time().set(std::nullopt);
      state.screen = Screen::Failed;
      state.message = std::move(event.message);
      break;
    case WorkerEventTag::LaunchSucceeded:
      state.screen = Screen::Finished;
      // A success carries no message. The startup window then closes once its minimum time has
      // passed.
      state.message.reset();
      break;
    case WorkerEventTag::LaunchFailed:
      state.screen = Screen::Failed;
      state.message = std::move(event.message);
      break;
  }
  return AfterEvents::Applied;
}

}  // namespace

AfterEvents apply_events(UiState& state,
                         std::vector<WorkerEvent> events,
                         ReceiverSlot& slot,
                         const UiServices& services) {
  // NoneWaiting lets the caller skip a repaint that was only due to events.
  if (events.empty()) {
    return AfterEvents::NoneWaiting;
  }
  AfterEvents after = AfterEvents::Applied;
  for (WorkerEvent& event : events) {
    // This is read before apply_one, which may move parts out of the event.
    const bool terminal = event.is_terminal();
    if (apply_one(state, event, services) == AfterEvents::Quit) {
      // Quit sticks: later events in the same batch cannot turn it back into Applied.
      after = AfterEvents::Quit;
    }
    if (terminal) {
      // The events after it in this batch are still applied. Only further receiving from that run
      // stops.
      slot.drop();
    }
  }
  return after;
}

std::vector<WorkerEvent> take_events(const UiState& state, ReceiverSlot& slot) {
  // While a step is pending, a run's events stay queued so they follow that step's effect.
  return state.step ? slot.take_step_results() : slot.take_waiting();
}

AfterEvents drain_and_apply(UiState& state, ReceiverSlot& slot, const UiServices& services) {
  return apply_events(state, take_events(state, slot), slot, services);
}

}  // namespace velmo
