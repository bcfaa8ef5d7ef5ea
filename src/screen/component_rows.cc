/*
 * Builds the six rows of the component list: row 0 describes the operating system, and rows 1..5
 * each describe one component. The icon and the status text are derived separately from the same
 * UiState. Both test Checking first and then is_supported, and only after that do the helpers
 * below read state.report without a null check. The Workbench and WebView2 rows add download,
 * install and waiting texts based on the current screen, current_component and progress.
 */
#include "screen/component_rows.h"

#include "screen/component_labels.h"

namespace velmo {

namespace {

// Indexed by row number; entries 1..5 must stay in the order of the Component values that row()
// casts them to.
constexpr const char* kRowLabels[kComponentRowCount] = {
    "操作系统与架构", "Service Pack 1",    "KB4490628",
    "KB4474419",      "WebView2 运行环境", "VelmoQen工作台",
};

constexpr char kChecking[] = "正在检测…";

// The old servicing packages are never required on a supported system.
bool is_servicing_package(Component component) {
  return component == Component::ServicePack1 || component == Component::Kb4490628 ||
         component == Component::Kb4474419;
}

// Dereferences state.report unchecked; it is reached only past the Checking and is_supported
// tests.
bool is_present(const UiState& state, Component component) {
  return is_servicing_package(component) || state.report->present.contains(component);
}

bool reports_on(const UiState& state, Component component) {
  // WaitingForExit counts as working on the component, so the workbench icon stays pending while
  // the old workbench is still running.
  const bool busy = state.screen == Screen::Downloading ||
                    state.screen == Screen::InstallInProgress ||
                    state.screen == Screen::WaitingForExit;
  return busy && state.current_component == component;
}

bool in_step(const UiState& state, Screen screen, Component component) {
  return state.screen == screen && state.current_component == component;
}

IconState component_icon(const UiState& state, Component component) {
  // Order matters: presence beats pending, so a component already present shows OK even while
  // current_component names it. A component that is in the report's ready set but not present
  // shows pending.
  if (state.screen == Screen::Checking) {
    return IconState::kPending;
  }
  if (!is_supported(state)) {
    return IconState::kMissing;
  }
  if (is_present(state, component)) {
    return IconState::kOk;
  }
  if (reports_on(state, component) || state.report->ready.contains(component)) {
    return IconState::kPending;
  }
  return IconState::kMissing;
}

std::string downloading_text(const UiState& state, Component component, const TextInputs& inputs) {
  return "正在下载 · " + std::to_string(state.progress) + "% · " +
         download_size_text(component, inputs);
}

std::string installing_text(const char* verb, const TextInputs& inputs) {
  return std::string("正在") + verb + " · 已用时 " + elapsed_text(inputs.elapsed_seconds);
}

std::string workbench_status(const UiState& state, const TextInputs& inputs) {
  const std::string size = download_size_text(Component::Workbench, inputs);
  if (in_step(state, Screen::Downloading, Component::Workbench)) {
    return downloading_text(state, Component::Workbench, inputs);
  }
  if (in_step(state, Screen::InstallInProgress, Component::Workbench)) {
    return installing_text(state.is_update ? "更新" : "安装", inputs);
  }
  // The not-installed and current states are tested before WaitingForExit, so the waiting text
  // reaches only a workbench that is neither missing nor current.
  if (state.workbench_state == InstalledStatus::kNotInstalled) {
    return "未安装 · v" + version_text(inputs) + " · 下载 " + size;
  }
  if (state.workbench_state == InstalledStatus::kCurrent) {
    return "已是当前版本";
  }
  if (state.screen == Screen::WaitingForExit) {
    return "正在等待工作台正常退出";
  }
  return "已安装 · 可更新 · 下载 " + size;
}

std::string webview2_status(const UiState& state, const TextInputs& inputs) {
  // Tests the icon so the text and icon always agree: a present runtime reads "已安装" even during a
  // run.
  if (component_icon(state, Component::WebView2Runtime) == IconState::kOk) {
    return "已安装";
  }
  if (in_step(state, Screen::Downloading, Component::WebView2Runtime)) {
    return downloading_text(state, Component::WebView2Runtime, inputs);
  }
  if (in_step(state, Screen::InstallInProgress, Component::WebView2Runtime)) {
    return installing_text("安装", inputs);
  }
  // A runtime found in the ready set is downloaded but not yet installed, so it reads "已下载 · 待安装"
  // instead of a download size.
  if (!state.report->ready.contains(Component::WebView2Runtime)) {
    return "未安装 · 下载 " + download_size_text(Component::WebView2Runtime, inputs);
  }
  return "已下载 · 待安装";
}

std::string component_status(const UiState& state, const TextInputs& inputs, Component component) {
  if (state.screen == Screen::Checking) {
    return kChecking;
  }
  if (!is_supported(state)) {
    return "当前系统不支持";
  }
  if (is_servicing_package(component)) {
    return "当前系统不需要";
  }
  // Only Workbench and WebView2 reach this line, because rows 1..5 map to components and the three
  // servicing packages returned above.
  return component == Component::Workbench ? workbench_status(state, inputs)
                                           : webview2_status(state, inputs);
}

ComponentRow system_row(const UiState& state) {
  ComponentRow row;
  row.label = kRowLabels[0];
  row.colour = kRowStatusColour;
  if (state.screen == Screen::Checking) {
    row.icon = IconState::kPending;
    row.status = kChecking;
    return row;
  }
  const bool supported = is_supported(state);
  row.icon = supported ? IconState::kOk : IconState::kMissing;
  // An absent report leaves the status empty instead of being dereferenced.
  row.status = state.report ? state.report->os_label : std::string();
  if (!supported) {
    row.colour = kUnsupportedColour;
  }
  return row;
}

}  // namespace

ComponentRow row(const UiState& state, const TextInputs& inputs, int k) {
  if (k < 0 || k >= kComponentRowCount) {
    return ComponentRow{};
  }
  if (k == 0) {
    return system_row(state);
  }
  // Rows 1..5 are the components of the same numbers.
  const auto component = static_cast<Component>(k);
  // Component rows always use kRowStatusColour; only the system row switches to
  // kUnsupportedColour.
  return ComponentRow{component_icon(state, component), kRowLabels[k],
                      component_status(state, inputs, component), kRowStatusColour};
}

}  // namespace velmo
