#ifndef VELMO_APP_WORKER_EVENT_H_
#define VELMO_APP_WORKER_EVENT_H_

#include <cstdint>
#include <string>

#include "app/installer_runner.h"
#include "environment/component.h"
#include "environment/environment_report.h"
#include "network/verified_release.h"

namespace velmo {

// The tag value is the variant's position; it is part of the event record.
enum class WorkerEventTag : uint32_t {
  PolicyReady = 0,
  PolicyFailed = 1,
  Progress = 2,
  Installing = 3,
  ComponentInstalled = 4,
  ComponentDownloaded = 5,
  InstallCompleted = 6,
  InstallFailed = 7,
  LaunchSucceeded = 8,
  LaunchFailed = 9,
  EnvironmentChecked = 10,
  WorkbenchOpened = 11,
  WorkbenchOpenFailed = 12,
};

// What a worker tells the window. Moved through the progress queue; fields a
// variant does not carry stay zero or empty.
struct WorkerEvent {
  WorkerEventTag tag = WorkerEventTag::PolicyReady;
  Component component = Component::General;
  uint32_t percent = 0;
  std::string message;
  // PolicyReady: the release the accepted policy offers.
  std::optional<VerifiedRelease> release;
  // InstallCompleted: whether the computer must restart to finish.
  RestartNeed restart = RestartNeed::kNone;
  // EnvironmentChecked: what the check found.
  std::optional<EnvironmentCheck> environment;

  static WorkerEvent policy_ready(VerifiedRelease release);
  static WorkerEvent policy_failed(std::string message);
  static WorkerEvent progress(Component component, uint32_t percent, std::string message);
  static WorkerEvent installing(Component component, std::string message);
  static WorkerEvent component_installed(Component component);
  static WorkerEvent component_downloaded(Component component);
  static WorkerEvent install_completed(RestartNeed restart = RestartNeed::kNone);
  static WorkerEvent install_failed(std::string message);
  static WorkerEvent launch_succeeded();
  static WorkerEvent launch_failed(std::string message);
  // The results of the window's own steps, each the one event of its step.
  static WorkerEvent environment_checked(EnvironmentCheck check);
  static WorkerEvent workbench_opened();
  static WorkerEvent workbench_open_failed(std::string message);

  // A terminal event ends its run: the window stops listening to that queue.
  // A step's result is not one: the next step replaces the step's queue.
  bool is_terminal() const;
};

// The variant's name, as diagnostics print it ("Progress", "InstallCompleted").
const char* worker_event_name(WorkerEventTag tag);

}  // namespace velmo

#endif  // VELMO_APP_WORKER_EVENT_H_
