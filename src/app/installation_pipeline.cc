/*
 * Runs one installation: work_list picks the missing components, obtain_files writes out or
 * downloads each one into a map keyed by component, and only then are the runtime and the
 * workbench installed, each taking its file out of that map. Every outside action goes through
 * PipelineServices. Errors travel as Status through ASSIGN_OR_RETURN and RETURN_IF_ERROR, so the
 * first failure ends the run. Progress and stage events reach the EventSink in the order the steps
 * run. The runtime wait polls through a clock that can be swapped.
 */
#include "app/installation_pipeline.h"

#include <cstdio>
#include <map>
#include <thread>
#include <vector>

#include "app/component_label.h"
#include "app/event_sink.h"
#include "app/worker_event.h"
#include "environment/component_detection.h"

namespace velmo {

namespace {

using DownloadedFiles = std::map<Component, std::string>;

constexpr char kBootstrapperReady[] = "微软 WebView2 Evergreen 引导器已准备完成。";
constexpr char kInstallingRuntime[] = "正在联网安装微软 WebView2 Evergreen 运行环境，请勿关闭。";

// The runtime is listed before the workbench and obtain_files walks this list, so files are
// obtained in install order. When both components are present and current the list is empty and
// nothing is fetched.
std::vector<Component> work_list(const InstallationInputs& inputs) {
  std::vector<Component> list;
  if (!inputs.webview2_present) {
    list.push_back(Component::WebView2Runtime);
  }
  if (!inputs.workbench_current) {
    list.push_back(Component::Workbench);
  }
  return list;
}

// Integer percent, rounded down, for example 250 of 1000 bytes gives 25. A size of zero divides by
// 1 instead, so the division never divides by zero.
uint32_t download_percent(uint64_t bytes_present, uint64_t size) {
  return static_cast<uint32_t>(bytes_present * 100 / (size == 0 ? 1 : size));
}

// "正在下载 {label} · {percent}% · {size} MB", the size in millions of bytes
// with one decimal.
std::string download_message(const std::string& label, uint32_t percent, uint64_t size) {
  // Example: size 123456789 formats as "123.5", well within the 32-byte buffer.
  char megabytes[32];
  std::snprintf(megabytes, sizeof(megabytes), "%.1f", static_cast<double>(size) / 1000000.0);
  return "正在下载 " + label + " · " + std::to_string(percent) + "% · " + megabytes + " MB";
}

// The bootstrapper is written out rather than downloaded, so no partial progress exists: it
// reports 100 percent once, then the downloaded event.
Status obtain_bootstrapper(const PipelineServices& services,
                           const EventSink& events,
                           DownloadedFiles& files) {
  ASSIGN_OR_RETURN(const std::string path, services.write_out_bootstrapper());
  files[Component::WebView2Runtime] = path;
  events.send(WorkerEvent::progress(Component::WebView2Runtime, 100, kBootstrapperReady));
  events.send(WorkerEvent::component_downloaded(Component::WebView2Runtime));
  return ok();
}

Status obtain_workbench_package(const std::optional<VerifiedRelease>& release,
                                const PipelineServices& services,
                                const EventSink& events,
                                DownloadedFiles& files) {
  // Without an accepted release there is no URL, hash or size to verify against, so the run fails
  // before any download.
  if (!release) {
    return fail(kNoReleaseYet);
  }
  const DownloadItem item{workbench_installer_file_name(release->latest_version),
                          release->download_url, release->sha256, release->installer_bytes,
                          release->mirrors};
  const std::string label = component_short_label(Component::Workbench, release->latest_version);
  const uint64_t size = item.bytes;
  // The lambda holds events and label by reference, so it is valid only while this function runs;
  // size is copied.
  const DownloadProgress progress = [&events, &label, size](uint64_t bytes_present) {
    const uint32_t percent = download_percent(bytes_present, size);
    events.send(WorkerEvent::progress(Component::Workbench, percent,
                                      download_message(label, percent, size)));
  };
  ASSIGN_OR_RETURN(const std::string path, services.download(item, progress));
  files[Component::Workbench] = path;
  events.send(WorkerEvent::component_downloaded(Component::Workbench));
  return ok();
}

// Obtains every file of the work list, verified, before anything is
// installed, so a failed download never leaves a half-installed machine.
Status obtain_files(const std::vector<Component>& list,
                    const InstallationInputs& inputs,
                    const PipelineServices& services,
                    const EventSink& events,
                    DownloadedFiles& files) {
  // Each component is obtained in list order, and the first failure returns at once. Paths already
  // stored stay in the map, but nothing has been installed at that point.
  for (const Component component : list) {
    RETURN_IF_ERROR(component == Component::WebView2Runtime
                        ? obtain_bootstrapper(services, events, files)
                        : obtain_workbench_package(inputs.release, services, events, files));
  }
  return ok();
}

// Moves the path out and erases the entry, so each obtained file is used once. A missing entry
// stops the run with a message naming the component.
Result<std::string> take_file(DownloadedFiles& files,
                              Component component,
                              const InstallationInputs& inputs) {
  const auto found = files.find(component);
  if (found == files.end()) {
    // The version only affects the workbench label; it is absent when no release was accepted.
    const std::optional<std::string> version =
        inputs.release ? std::optional<std::string>(inputs.release->latest_version) : std::nullopt;
    return fail(component_short_label(component, version) + " 下载结果丢失，已停止安装。");
  }
  std::string path = std::move(found->second);
  files.erase(found);
  return path;
}

// Checked at once, then every two seconds, until the limit has passed since
// the bootstrapper ended.
Status wait_for_runtime(const PipelineServices& services) {
  // The deadline counts from the bootstrapper's return, not from the start of the run. With the
  // default 600 s limit and 2 s interval the runtime is checked about 300 times before the run
  // fails.
  const auto bootstrapper_ended = services.clock.now();
  for (;;) {
    if (services.is_webview2_present()) {
      return ok();
    }
    // Presence is tested before the deadline, so a runtime found exactly at the limit still counts
    // as success.
    if (services.clock.now() - bootstrapper_ended >= services.runtime_wait_limit) {
      return fail(kRuntimeNotDetected);
    }
    services.clock.sleep(kRuntimeCheckInterval);
  }
}

// The bootstrapper's restart need is returned only after the runtime is detected. A bootstrapper
// that exits with a success code but leaves no runtime fails the run.
Result<RestartNeed> install_runtime(const InstallationInputs& inputs,
                                    const PipelineServices& services,
                                    const EventSink& events,
                                    DownloadedFiles& files) {
  ASSIGN_OR_RETURN(const std::string bootstrapper,
                   take_file(files, Component::WebView2Runtime, inputs));
  events.send(WorkerEvent::installing(Component::WebView2Runtime, kInstallingRuntime));
  ASSIGN_OR_RETURN(const RestartNeed restart, services.run_bootstrapper(bootstrapper));
  RETURN_IF_ERROR(wait_for_runtime(services));
  events.send(WorkerEvent::component_installed(Component::WebView2Runtime));
  return restart;
}

Status install_workbench(const InstallationInputs& inputs,
                         const PipelineServices& services,
                         const EventSink& events,
                         DownloadedFiles& files) {
  // The release is tested again because *inputs.release is dereferenced below when the installer
  // is applied.
  if (!inputs.release) {
    return fail(kNoReleaseYet);
  }
  ASSIGN_OR_RETURN(const std::string package, take_file(files, Component::Workbench, inputs));
  // This repeats the check made at the start of the run, right before files are replaced, because
  // the workbench could have been started while the downloads ran.
  RETURN_IF_ERROR(services.ensure_workbench_not_running(inputs.install_dir));
  // The verb only changes the message: "update" for a recognised installation, "install"
  // otherwise.
  const char* action = services.is_recognised_installation(inputs.install_dir) ? "更新" : "安装";
  events.send(WorkerEvent::installing(
      Component::Workbench,
      std::string("正在") + action + "VelmoQen工作台到 " + inputs.install_dir + "。"));
  RETURN_IF_ERROR(services.apply_verified_installer(package, inputs.install_dir, *inputs.release));
  events.send(WorkerEvent::component_installed(Component::Workbench));
  return ok();
}

}  // namespace

// Production clock: steady_clock readings and a real sleep_for.
RuntimeWaitClock system_runtime_wait_clock() {
  return RuntimeWaitClock{
      [] { return std::chrono::steady_clock::now(); },
      [](std::chrono::steady_clock::duration duration) { std::this_thread::sleep_for(duration); }};
}

Status run_installation(const InstallationInputs& inputs,
                        const EventSink& events,
                        const PipelineServices& services) {
  // Fails fast, before any file is obtained.
  RETURN_IF_ERROR(services.ensure_workbench_not_running(inputs.install_dir));
  const std::vector<Component> list = work_list(inputs);
  DownloadedFiles files;
  RETURN_IF_ERROR(obtain_files(list, inputs, services, events, files));
  // Stays kNone when the runtime was already present, so InstallCompleted carries only the
  // bootstrapper's restart need.
  RestartNeed restart = RestartNeed::kNone;
  if (!inputs.webview2_present) {
    ASSIGN_OR_RETURN(restart, install_runtime(inputs, services, events, files));
  }
  if (!inputs.workbench_current) {
    RETURN_IF_ERROR(install_workbench(inputs, services, events, files));
  }
  // The launcher is refreshed whenever the directory is recognised, including runs whose work list
  // was empty.
  if (services.is_recognised_installation(inputs.install_dir)) {
    RETURN_IF_ERROR(services.install_launcher(inputs.install_dir));
  }
  events.send(WorkerEvent::install_completed(restart));
  return ok();
}

}  // namespace velmo
