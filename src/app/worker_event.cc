/*
 * Builds WorkerEvent values for each kind of event a worker reports, and classifies and names them
 * by tag. Factories with a message fill tag, component, percent and message in that order by brace
 * initialisation; the others give only the tag, sometimes setting one extra field (release,
 * restart, environment) afterwards. Every failure factory attaches Component::General and percent
 * 0.
 */
#include "app/worker_event.h"

#include <utility>

namespace velmo {

WorkerEvent WorkerEvent::policy_ready(VerifiedRelease release) {
  // Only the tag is initialised here; the other members take their defaults before `release` is
  // set.
  WorkerEvent event{WorkerEventTag::PolicyReady};
  event.release = std::move(release);
  return event;
}

WorkerEvent WorkerEvent::policy_failed(std::string message) {
  return {WorkerEventTag::PolicyFailed, Component::General, 0, std::move(message)};
}

// `percent` is passed through as given; nothing here clamps it to 0–100.
WorkerEvent WorkerEvent::progress(Component component, uint32_t percent, std::string message) {
  return {WorkerEventTag::Progress, component, percent, std::move(message)};
}

WorkerEvent WorkerEvent::installing(Component component, std::string message) {
  return {WorkerEventTag::Installing, component, 0, std::move(message)};
}

WorkerEvent WorkerEvent::component_installed(Component component) {
  return {WorkerEventTag::ComponentInstalled, component};
}

WorkerEvent WorkerEvent::component_downloaded(Component component) {
  return {WorkerEventTag::ComponentDownloaded, component};
}

WorkerEvent WorkerEvent::install_completed(RestartNeed restart) {
  WorkerEvent event{WorkerEventTag::InstallCompleted};
  event.restart = restart;
  return event;
}

WorkerEvent WorkerEvent::install_failed(std::string message) {
  return {WorkerEventTag::InstallFailed, Component::General, 0, std::move(message)};
}

WorkerEvent WorkerEvent::launch_succeeded() {
  return {WorkerEventTag::LaunchSucceeded};
}

WorkerEvent WorkerEvent::launch_failed(std::string message) {
  return {WorkerEventTag::LaunchFailed, Component::General, 0, std::move(message)};
}

WorkerEvent WorkerEvent::environment_checked(EnvironmentCheck check) {
  WorkerEvent event{WorkerEventTag::EnvironmentChecked};
  event.environment = std::move(check);
  return event;
}

WorkerEvent WorkerEvent::workbench_opened() {
  return {WorkerEventTag::WorkbenchOpened};
}

WorkerEvent WorkerEvent::workbench_open_failed(std::string message) {
  return {WorkerEventTag::WorkbenchOpenFailed, Component::General, 0, std::move(message)};
}

// LastEventSink keeps only events for which this is true. PolicyReady and WorkbenchOpenFailed,
// though each can follow a run's work, return false; a tag outside the enum also returns false.
bool WorkerEvent::is_terminal() const {
  switch (tag) {
    case WorkerEventTag::PolicyFailed:
    case WorkerEventTag::InstallCompleted:
    case WorkerEventTag::InstallFailed:
    case WorkerEventTag::LaunchSucceeded:
    case WorkerEventTag::LaunchFailed:
      return true;
    case WorkerEventTag::PolicyReady:
    case WorkerEventTag::Progress:
    case WorkerEventTag::Installing:
    case WorkerEventTag::ComponentInstalled:
    case WorkerEventTag::ComponentDownloaded:
    case WorkerEventTag::EnvironmentChecked:
    case WorkerEventTag::WorkbenchOpened:
    case WorkerEventTag::WorkbenchOpenFailed:
      return false;
  }
  return false;
}

// Returns the enumerator's own spelling, so "Progress" for Progress; a value outside the enum
// gives "Unknown".
const char* worker_event_name(WorkerEventTag tag) {
  switch (tag) {
    case WorkerEventTag::PolicyReady:
      return "PolicyReady";
    case WorkerEventTag::PolicyFailed:
      return "PolicyFailed";
    case WorkerEventTag::Progress:
      return "Progress";
    case WorkerEventTag::Installing:
      return "Installing";
    case WorkerEventTag::ComponentInstalled:
      return "ComponentInstalled";
    case WorkerEventTag::ComponentDownloaded:
      return "ComponentDownloaded";
    case WorkerEventTag::InstallCompleted:
      return "InstallCompleted";
    case WorkerEventTag::InstallFailed:
      return "InstallFailed";
    case WorkerEventTag::LaunchSucceeded:
      return "LaunchSucceeded";
    case WorkerEventTag::LaunchFailed:
      return "LaunchFailed";
    case WorkerEventTag::EnvironmentChecked:
      return "EnvironmentChecked";
    case WorkerEventTag::WorkbenchOpened:
      return "WorkbenchOpened";
    case WorkerEventTag::WorkbenchOpenFailed:
      return "WorkbenchOpenFailed";
  }
  return "Unknown";
}

}  // namespace velmo
