/*
 * Runs the installation without a window and maps how it ended to a QuietResult and an exit code.
 * run_quiet_install goes in order through recovery of an interrupted update, the policy fetch, the
 * environment check, a refusal while an outdated workbench runs, then the installation run, with
 * every outside step taken from QuietServices. LastEventSink logs each event of the run and keeps
 * the last terminal one, which picks between success, the restart outcomes and failure.
 */
#include "app/quiet_install.h"

#include <utility>

#include "app/worker_event_log.h"
#include "environment/environment_check.h"
#include "install/in_use_check.h"

namespace velmo {

namespace {

// Keeps the run's last event; the run shows nothing while it works, as
// nobody watches, but its log gets every step.
class LastEventSink : public EventSink {
 public:
  // send is called through a const reference, hence `last_` is mutable; a later terminal event
  // replaces an earlier one.
  void send(WorkerEvent event) const override {
    log_worker_event(event);
    if (event.is_terminal()) {
      last_ = std::move(event);
    }
  }
  const std::optional<WorkerEvent>& last() const { return last_; }

 private:
  mutable std::optional<WorkerEvent> last_;
};

QuietResult failed(std::string message) {
  return QuietResult{QuietOutcome::kFailed, std::move(message)};
}

QuietResult completed(RestartNeed restart) {
  switch (restart) {
    case RestartNeed::kRequired:
      return QuietResult{QuietOutcome::kRestartRequired, kQuietInstalled};
    case RestartNeed::kStarted:
      return QuietResult{QuietOutcome::kRestartStarted, kQuietInstalled};
    case RestartNeed::kNone:
      break;
  }
  return QuietResult{QuietOutcome::kInstalled, kQuietInstalled};
}

// The run's own refusal of a running workbench comes back as its message:
// it is the same situation as the check before, found a moment later.
QuietResult installation_failed(std::string message) {
  if (message == kWorkbenchStillExiting) {
    return QuietResult{QuietOutcome::kWorkbenchRunning, kQuietWorkbenchRunning};
  }
  return failed(std::move(message));
}

}  // namespace

// For example kRestartRequired gives 3010; kFailed and any value outside the enum give
// kQuietExitFailure.
int quiet_exit_code(QuietOutcome outcome) {
  switch (outcome) {
    case QuietOutcome::kInstalled:
      return kQuietExitSuccess;
    case QuietOutcome::kRestartRequired:
      return kQuietExitRestartRequired;
    case QuietOutcome::kRestartStarted:
      return kQuietExitRestartStarted;
    case QuietOutcome::kWorkbenchRunning:
      return kQuietExitWorkbenchRunning;
    case QuietOutcome::kFailed:
      break;
  }
  return kQuietExitFailure;
}

QuietResult run_quiet_install(const std::string& install_dir, const QuietServices& services) {
  services.recover_interrupted_update(install_dir);
  Result<VerifiedRelease> release = services.fetch_policy();
  if (!release) {
    return failed(std::move(release.error()));
  }
  const EnvironmentCheck check = services.check_environment(install_dir, *release);
  log_worker_event(WorkerEvent::environment_checked(check));
  const EnvironmentReport& report = check.report;
  if (!report.supported) {
    return failed(report.os_label + "：" + report.verdict + "。");
  }
  // Only an outdated workbench is asked whether it is in use; a failed check fails the run rather
  // than assuming it is idle.
  if (check.workbench_status == InstalledStatus::kOutdated) {
    Result<bool> in_use = services.workbench_in_use(install_dir);
    if (!in_use) {
      return failed(std::move(in_use.error()));
    }
    if (*in_use) {
      return QuietResult{QuietOutcome::kWorkbenchRunning, kQuietWorkbenchRunning};
    }
  }
  const InstallationInputs inputs{install_dir, report.present.contains(Component::WebView2Runtime),
                                  report.present.contains(Component::Workbench), *release};
  // With both components present the run is skipped and reported as installed with the
  // already-current message.
  if (inputs.webview2_present && inputs.workbench_current) {
    return QuietResult{QuietOutcome::kInstalled, kQuietAlreadyCurrent};
  }
  LastEventSink events;
  const Status ran = services.run_installation(inputs, events);
  if (!ran) {
    return installation_failed(ran.error());
  }
  // A run that returns success is still a failure when it sent no terminal event or its last one
  // is not InstallCompleted, for example InstallFailed.
  if (!events.last() || events.last()->tag != WorkerEventTag::InstallCompleted) {
    return failed("安装流程没有给出结果。");
  }
  return completed(events.last()->restart);
}

}  // namespace velmo
