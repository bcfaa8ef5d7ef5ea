/*
 * Builds the UiServices record the screen logic uses to reach the outside world. Each entry is
 * bound here to a real check, worker start, process call or clock. Worker starts all go through
 * the global receiver slot, which the window drains on its timer. One launcher source is captured
 * by both the installation run and the launcher-install step, so both copy the launcher from the
 * same file.
 */
#include "screen/ui_services.h"

#include <memory>
#include <utility>

#include "app/pipeline_services.h"
#include "app/receiver_slot.h"
#include "app/workers.h"
#include "environment/environment_check.h"
#include "environment/install_location.h"
#include "environment/installation_protection.h"
#include "install/automatic_recovery.h"
#include "install/in_use_check.h"
#include "install/install_directory.h"
#include "install/main_program_install.h"
#include "launcher/startup_launcher.h"
#include "platform/process.h"

namespace velmo {

namespace {

Result<bool> query_in_use(const std::string& executable_path) {
  // Errors from the query pass through unchanged. Only the in_use flag is kept from a successful
  // answer.
  ASSIGN_OR_RETURN(const InUseAnswer answer, query_workbench_in_use(executable_path));
  return answer.in_use;
}

// A source that always fails with `error`: the launcher step then ends with
// it, and never falls back to opening the file by name.
LauncherSource failing_source(OsError error) {
  // The error is captured by value, so every call returns the same error.
  return [error = std::move(error)]() -> OsResult<LauncherFile> { return std::unexpected(error); };
}

}  // namespace

LauncherSource hold_own_image() {
  // The file is held open from this point on. If holding it or reading its path fails, the
  // returned source fails with that error.
  OsResult<File> held = File::open_running_image();
  if (!held) {
    return failing_source(held.error());
  }
  const OsResult<std::string> path = running_program_file();
  if (!path) {
    return failing_source(path.error());
  }
  // The shared pointer keeps the held file open as long as any copy of the source exists.
  return held_launcher_source(std::make_shared<const File>(std::move(*held)), *path);
}

UiServices default_ui_services(LauncherSource launcher_source) {
  UiServices services;
  services.recover_interrupted_update = [](const std::string& install_dir) {
    (void)recover_before_use(install_dir);
  };
  services.check_environment = [](const std::optional<std::string>& install_dir,
                                  const std::optional<VerifiedRelease>& release) {
    return check_environment(install_dir, release);
  };
  services.start_policy_check = [] { start_policy_worker(receiver_slot()); };
  services.query_in_use = query_in_use;
  // The launcher source is copied into the outer lambda and again into the run's lambda, so it
  // outlives this call.
  services.start_installation = [launcher_source](InstallationInputs inputs) {
    start_installation_run(
        std::move(inputs), receiver_slot(),
        [launcher_source](const InstallationInputs& run_inputs, const EventSender& sender) {
          return run_installation(
              run_inputs, sender,
              pipeline_services(install_services_with_assistant(launcher_source)));
        });
  };
  services.start_launch = [](std::string install_dir) {
    start_launch(std::move(install_dir), receiver_slot());
  };
  services.start_step = [](std::function<WorkerEvent()> step) {
    start_window_step(receiver_slot(), std::move(step));
  };
  // An empty optional reads as cancelled until the window supplies its own dialog.
  services.choose_folder = [] { return std::optional<std::string>(); };
  services.now = [] { return std::chrono::steady_clock::now(); };
  services.is_installed = [](const std::string& install_dir) { return is_installed(install_dir); };
  services.install_startup_launcher =
      [launcher_source](const std::string& install_dir) -> Result<std::string> {
    // The launcher is started elevated right after: its directory is made
    // ours first.
    if (Status ready = prepare_install_directory(install_dir); !ready) {
      return fail(std::move(ready.error()));
    }
    return install_startup_launcher(install_dir, launcher_source);
  };
  services.is_protected_installation = is_protected_installation;
  services.start_process = start_detached_process;
  services.process_id = current_process_id;
  return services;
}

}  // namespace velmo
