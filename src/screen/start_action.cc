/*
 * Carries out the start action from the Ready screen. It then takes exactly one path: failing for
 * a missing directory, waiting for a running workbench, finishing at once when nothing is missing,
 * or starting the download-and-install run. It updates UiState in place and hands the run itself
 * to services.start_installation.
 */
#include "screen/start_action.h"

#include <utility>

#include "platform/run_log.h"
#include "screen/component_labels.h"
#include "screen/text_inputs.h"
#include "screen/workbench_probe.h"

namespace velmo {

namespace {

void wait_for_exit(UiState& state) {
  // Once the workbench is gone the update goes on without another click.
  state.auto_continue = true;
  state.screen = Screen::WaitingForExit;
  state.current_component = Component::Workbench;
  // Resets the poll counter so that the waiting screen counts from zero.
  state.exit_poll_ticks = 0;
  state.message = "正在等待旧工作台正常退出；退出后将自动继续更新。";
  log_event("window", "工作台正在运行：等待它退出后再更新");
}

void start_installation(UiState& state, const UiServices& services) {
  const EnvironmentReport& report = *state.report;
  const bool webview2_present = report.present.contains(Component::WebView2Runtime);
  services.start_installation(InstallationInputs{state.install_dir->path, webview2_present,
                                                 report.present.contains(Component::Workbench),
                                                 state.release});
  state.screen = Screen::Downloading;
  state.progress = 0;
  // WebView2 downloads first when it is absent; otherwise the run starts with the workbench.
  state.current_component = webview2_present ? Component::Workbench : Component::WebView2Runtime;
  // The text inputs are read after current_component is set, so the message names the component
  // about to download.
  const TextInputs inputs = text_inputs(state, services);
  state.message = "正在准备下载 " + component_display_label(state.current_component, inputs) + "。";
}

}  // namespace

bool start_action(UiState& state, const UiServices& services) {
  if (state.screen != Screen::Ready || !is_supported(state)) {
    return false;
  }
  // Any start stops the intro animation, even one that then fails for lack of a directory.
  state.intro_tick = kIntroIdle;
  if (!state.install_dir) {
    fail_with(state, kNoIdeInstallDir);
    return true;
  }
  // is_update is fixed before the probe, so WaitingForExit and later screens already use the
  // update wording.
  state.is_update = state.workbench_state == InstalledStatus::kOutdated;
  if (state.is_update) {
    Result<bool> in_use = probe_workbench_in_use(state, services);
    // A failed probe fails the whole action rather than assuming the workbench is not running.
    if (!in_use) {
      fail_with(state, std::move(in_use.error()));
      return true;
    }
    if (*in_use) {
      wait_for_exit(state);
      return true;
    }
  }
  // Cleared only past the waiting case; a waiting update keeps the flag that wait_for_exit set.
  state.auto_continue = false;
  // With nothing missing, the screen jumps straight to Finished at 100% without starting a worker.
  if (components_to_install(state) == 0) {
    state.screen = Screen::Finished;
    state.progress = 100;
    state.message = "当前所需组件均已安装。";
    return true;
  }
  start_installation(state, services);
  return true;
}

}  // namespace velmo
