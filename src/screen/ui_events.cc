#include "screen/ui_events.h"

#include <algorithm>
#include <utility>

#include "screen/open_workbench.h"

namespace velmo {

namespace {

constexpr char kUpdateFinished[] = "VelmoQen工作台已经更新完成。";
constexpr char kInstallFinished[] = "全部缺失组件已经安装完成。";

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

AfterEvents finish_installation(UiState& state, const UiServices& services) {
  install_start_time().set(std::nullopt);
  state.screen = Screen::Finished;
  state.progress = 100;
  state.message = state.is_update ? kUpdateFinished : kInstallFinished;
  if (!std::exchange(state.open_after_finish, false)) {
    return AfterEvents::Applied;
  }
  if (!state.install_dir) {
    state.screen = Screen::Failed;
    state.message = kNoIdeInstallDir;
    return AfterEvents::Applied;
  }
  if (auto opened = open_workbench(state.install_dir_path(), services); !opened) {
    state.screen = Screen::Failed;
    state.message = opened.error();
    return AfterEvents::Applied;
  }
  return AfterEvents::WorkbenchOpened;
}

AfterEvents apply_one(UiState& state, WorkerEvent& event, const UiServices& services) {
  switch (event.tag) {
    case WorkerEventTag::PolicyReady:
      state.policy_ready = true;
      apply_environment_check(state, services.check_environment(state.install_dir_path()));
      state.message.reset();
      break;
    case WorkerEventTag::PolicyFailed:
      state.intro_tick = kIntroIdle;
      state.policy_ready = false;
      state.screen = Screen::Failed;
      state.message = std::move(event.message);
      break;
    case WorkerEventTag::Progress:
      install_start_time().set(std::nullopt);
      state.current_component = event.component;
      state.progress = static_cast<int32_t>(std::min<uint32_t>(event.percent, 100));
      state.screen = Screen::Downloading;
      state.message = std::move(event.message);
      break;
    case WorkerEventTag::Installing:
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
      return finish_installation(state, services);
    case WorkerEventTag::InstallFailed:
      install_start_time().set(std::nullopt);
      state.screen = Screen::Failed;
      state.message = std::move(event.message);
      break;
    case WorkerEventTag::LaunchSucceeded:
      state.screen = Screen::Finished;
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
  if (events.empty()) {
    return AfterEvents::NoneWaiting;
  }
  AfterEvents after = AfterEvents::Applied;
  for (WorkerEvent& event : events) {
    const bool terminal = event.is_terminal();
    if (apply_one(state, event, services) == AfterEvents::WorkbenchOpened) {
      after = AfterEvents::WorkbenchOpened;
    }
    if (terminal) {
      slot.drop();
    }
  }
  return after;
}

AfterEvents drain_and_apply(UiState& state, ReceiverSlot& slot, const UiServices& services) {
  return apply_events(state, slot.take_waiting(), slot, services);
}

}  // namespace velmo
