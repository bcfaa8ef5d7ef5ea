#ifndef VELMO_APP_QUIET_INSTALL_H_
#define VELMO_APP_QUIET_INSTALL_H_

#include <functional>
#include <optional>
#include <string>

#include "app/installation_pipeline.h"
#include "environment/environment_report.h"
#include "install/main_program_install.h"
#include "network/verified_release.h"
#include "platform/result.h"

namespace velmo {

// The exit codes of an unattended run, in the numbers deployment tools
// already map (the Windows Installer's conventions).
inline constexpr int kQuietExitSuccess = 0;
inline constexpr int kQuietExitWorkbenchRunning = 1602;
inline constexpr int kQuietExitFailure = 1603;
inline constexpr int kQuietExitAnotherAssistant = 1618;
inline constexpr int kQuietExitInvalidCommandLine = 1639;
inline constexpr int kQuietExitRestartStarted = 1641;
inline constexpr int kQuietExitRestartRequired = 3010;

// How an unattended run ended.
enum class QuietOutcome {
  kInstalled,         // installed, updated, or already current
  kRestartRequired,   // installed; the runtime installer needs a restart
  kRestartStarted,    // installed; the runtime installer started a restart
  kWorkbenchRunning,  // an update would have to wait for the running workbench
  kFailed,
};

struct QuietResult {
  QuietOutcome outcome = QuietOutcome::kFailed;
  // The line the deployment tool and the log get: the failure's message,
  // or what was done.
  std::string message;
};

int quiet_exit_code(QuietOutcome outcome);

// The message of an update that would have to wait for the workbench: an
// unattended run neither waits for it nor closes it.
inline constexpr char kQuietWorkbenchRunning[] =
    "VelmoQen工作台正在运行，无人值守安装不会等待或关闭它；请在工作台退出后重新运行。";
inline constexpr char kQuietAlreadyCurrent[] = "当前所需组件均已安装。";
inline constexpr char kQuietInstalled[] = "安装完成。";

// What an unattended run does outside its own decisions; tests replace
// every step.
struct QuietServices {
  // Puts back an installation an interrupted update left behind, as the
  // window does before its first check.
  std::function<void(const std::string& install_dir)> recover_interrupted_update;
  std::function<Result<VerifiedRelease>()> fetch_policy;
  std::function<EnvironmentCheck(const std::string& install_dir,
                                 const std::optional<VerifiedRelease>& release)>
      check_environment;
  // Whether the workbench of the install directory is running.
  std::function<Result<bool>(const std::string& install_dir)> workbench_in_use;
  // The same run the window's start button starts, to its end.
  std::function<Status(const InstallationInputs& inputs, const EventSink& events)> run_installation;
};

// What the window's start button does, without a window and without
// waiting for anybody: the policy, the check against its release, the
// same refusals, then the downloads and installations.
QuietResult run_quiet_install(const std::string& install_dir, const QuietServices& services);

}  // namespace velmo

#endif  // VELMO_APP_QUIET_INSTALL_H_
