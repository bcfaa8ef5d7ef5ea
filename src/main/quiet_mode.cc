/*
 * Runs the unattended install: parse the strict command line, attach an optional --log copy to the
 * run log, wait for a named process, take the single-assistant lock, then run run_quiet_install
 * with a QuietServices built from the window's UiServices. Each early stop logs its reason, tells
 * the caller and returns its own exit code. The final outcome's code decides whether its message
 * is logged as an event and sent to standard output, or logged as an error and sent to the error
 * stream.
 */
#include "main/quiet_mode.h"

#include <optional>
#include <utility>

#include "app/pipeline_services.h"
#include "app/quiet_install.h"
#include "environment/assistant_lock.h"
#include "environment/install_location.h"
#include "environment/policy_trust_store.h"
#include "install/main_program_install.h"
#include "main/quiet_options.h"
#include "main/run_log_start.h"
#include "main/run_options.h"
#include "network/bootstrap_policy.h"
#include "platform/caller_named_file.h"
#include "platform/caller_output.h"
#include "platform/file_system.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "product_files/install_manifest.h"

namespace velmo {

namespace {

constexpr char kInvalidCommandLine[] = "命令行无效。";
constexpr char kAnotherAssistant[] = "另一个安装与更新助手正在运行，本次未做任何更改。";
constexpr char kLogFileRefused[] =
    "无法新建 --log 指定的日志文件（只接受尚不存在的新文件，路径须完整且不经过链接）";
constexpr char kQuietLogArea[] = "quiet";

// A failure goes to the caller's error stream, or to its output when it
// redirected only that one.
void tell_caller_failure(std::string_view line) {
  if (!write_line_to_caller(CallerStream::kError, line)) {
    (void)write_line_to_caller(CallerStream::kOutput, line);
  }
}

// Adapts the window's services for the quiet installer. Most are forwarded. The in-use check turns
// the install directory into the main program's path inside it. The policy is fetched with the
// machine's trust store.
QuietServices quiet_services(const UiServices& ui, LauncherSource launcher_source) {
  QuietServices services;
  services.recover_interrupted_update = ui.recover_interrupted_update;
  services.fetch_policy = [] { return fetch_bootstrap_policy(machine_policy_trust()); };
  services.check_environment = [check = ui.check_environment](
                                   const std::string& install_dir,
                                   const std::optional<VerifiedRelease>& release) {
    return check(install_dir, release);
  };
  services.workbench_in_use = [query = ui.query_in_use](const std::string& install_dir) {
    return query(path_join(install_dir, kMainProgramFileName));
  };
  // The launcher source is moved into this lambda, which owns it from here on; the installation's
  // services are built from it each time the lambda runs.
  services.run_installation = [launcher_source = std::move(launcher_source)](
                                  const InstallationInputs& inputs, const EventSink& events) {
    return run_installation(inputs, events,
                            pipeline_services(install_services_with_assistant(launcher_source)));
  };
  return services;
}

}  // namespace

int run_quiet_mode(const std::vector<std::string>& args,
                   const UiServices& ui,
                   LauncherSource launcher_source,
                   RunLog& run_log) {
  const std::optional<QuietOptions> options = parse_quiet_options(args);
  if (!options) {
    log_error(kQuietLogArea, kInvalidCommandLine);
    tell_caller_failure(std::string(kInvalidCommandLine) + "\n" + kUsageText);
    return kQuietExitInvalidCommandLine;
  }
  if (options->log_path) {
    // Only a file that does not exist yet is accepted. A refusal returns the same exit code as a
    // malformed command line, with the OS error phrased into the message.
    OsResult<File> copy = create_caller_named_file(*options->log_path);
    if (!copy) {
      const std::string message = phrase_with_error(kLogFileRefused, copy.error());
      log_error(kQuietLogArea, message + "：" + *options->log_path);
      tell_caller_failure(std::string(kInvalidCommandLine) + message + "\n" + kUsageText);
      return kQuietExitInvalidCommandLine;
    }
    run_log.add_copy(std::move(*copy));
  }
  if (options->wait_for_process) {
    // An id that does not parse is ignored, and this process's own id is skipped, since a process
    // cannot wait for its own exit.
    const std::optional<uint32_t> id = parse_process_id(*options->wait_for_process);
    if (id && *id != current_process_id()) {
      wait_for_process_exit(*id);
    }
  }
  // Held until the process ends: an installation is never interleaved with
  // another assistant's.
  const AssistantLock lock = AssistantLock::take();
  // The lock is tried only after the wait, so a waited-for process has ended by then; a lock held
  // by another assistant stops the run before anything changes.
  if (lock.state() == AssistantLock::State::kHeldByAnother) {
    log_error(kQuietLogArea, kAnotherAssistant);
    tell_caller_failure(kAnotherAssistant);
    return kQuietExitAnotherAssistant;
  }
  if (lock.state() == AssistantLock::State::kUnavailable) {
    log_error(kQuietLogArea, "无法取得单实例锁，继续运行：" + lock.problem());
  }
  const std::string install_dir = options->install_dir.value_or(discover_install_location());
  log_install_dir(install_dir);
  const QuietResult result =
      run_quiet_install(install_dir, quiet_services(ui, std::move(launcher_source)));
  const int code = quiet_exit_code(result.outcome);
  // A restart that is needed, or one already started, is reported like success: as an event and on
  // standard output.
  if (code == kQuietExitSuccess || code == kQuietExitRestartRequired ||
      code == kQuietExitRestartStarted) {
    log_event(kQuietLogArea, result.message);
    (void)write_line_to_caller(CallerStream::kOutput, result.message);
  } else {
    log_error(kQuietLogArea, result.message);
    tell_caller_failure(result.message);
  }
  return code;
}

}  // namespace velmo
