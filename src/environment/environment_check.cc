/*
 * Builds the report the window shows. The Windows classification is always filled in, component
 * detection runs only on a supported system, and a known install directory then replaces the
 * workbench's presence with its own rating. Every machine read goes through EnvironmentProbes, so
 * tests can replace each one.
 */
#include "environment/environment_check.h"

#include "environment/windows_classification.h"

namespace velmo {

namespace {

void copy_detection(const ComponentDetection& detection, EnvironmentReport& report) {
  // Both sets are cleared first, so only this detection's flags remain; only WebView2 and the
  // workbench can have a ready download.
  report.present = {};
  report.present.set(Component::ServicePack1, detection.sp1_present);
  report.present.set(Component::Kb4490628, detection.kb4490628_present);
  report.present.set(Component::Kb4474419, detection.kb4474419_present);
  report.present.set(Component::WebView2Runtime, detection.webview2_present);
  report.present.set(Component::Workbench, detection.workbench_current);
  report.ready = {};
  report.ready.set(Component::WebView2Runtime, detection.webview2_bootstrapper_ready);
  report.ready.set(Component::Workbench, detection.workbench_installer_ready);
}

}  // namespace

EnvironmentCheck check_environment(const std::optional<std::string>& install_dir,
                                   const std::optional<VerifiedRelease>& release,
                                   const EnvironmentProbes& probes) {
  EnvironmentCheck check;
  WindowsClassification system = classify_windows(probes.read_os_version());
  check.report.os_label = std::move(system.os_label);
  check.report.verdict = std::move(system.verdict);
  check.report.supported = system.supported;
  if (system.supported) {
    // On an unsupported system both sets stay empty, so every component reads as absent, except
    // the workbench when an install directory is rated below.
    copy_detection(probes.detect_components(release), check.report);
  }
  // The chosen location may differ from the discovered one that detection
  // rated; the chosen one decides.
  if (install_dir) {
    const InstalledStatus status = probes.installed_status(*install_dir, release);
    check.workbench_status = status;
    check.report.present.set(Component::Workbench, status == InstalledStatus::kCurrent);
  }
  return check;
}

}  // namespace velmo
