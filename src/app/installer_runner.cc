/*
 * Runs an external installer through a ProcessRunner, logs its start and exit code, and turns that
 * code into a failure message or a RestartNeed. The overload without a runner passes run_and_wait
 * to the one with a runner, so tests can script exit codes.
 */
#include "app/installer_runner.h"

#include <array>

#include "platform/process.h"
#include "platform/run_log.h"

namespace velmo {

namespace {

constexpr char kInstallerLogArea[] = "installer";
constexpr std::array<int32_t, 4> kSuccessCodes = {0, 1641, 3010, 0x00240006};

}  // namespace

bool is_installer_success_code(int32_t exit_code) {
  for (const int32_t code : kSuccessCodes) {
    if (code == exit_code) {
      return true;
    }
  }
  return false;
}

// Meant for codes that already passed the success check: 0 and 0x00240006 both give kNone.
RestartNeed restart_need_of(int32_t exit_code) {
  switch (exit_code) {
    case 3010:
      return RestartNeed::kRequired;
    case 1641:
      return RestartNeed::kStarted;
    default:
      return RestartNeed::kNone;
  }
}

std::string installer_failure_message(std::string_view name, int32_t exit_code) {
  return std::string(name) + "执行失败，错误码 " + std::to_string(exit_code) + "。";
}

Result<RestartNeed> run_installer(const std::string& path,
                                  const std::vector<std::string>& arguments,
                                  const std::string& working_directory,
                                  std::string_view name,
                                  const ProcessRunner& run) {
  log_event(kInstallerLogArea, "运行 " + path);
  // A start failure keeps the system error text behind a fixed prefix phrase. Only a process that
  // actually ran reaches the exit-code checks.
  ASSIGN_OR_RETURN(const int32_t exit_code,
                   with_phrase(run(path, arguments, working_directory), "启动安装程序失败"));
  // The code is logged before it is judged, so failing codes also reach the run log.
  log_event(kInstallerLogArea, std::string(name) + "退出码 " + std::to_string(exit_code));
  if (!is_installer_success_code(exit_code)) {
    return fail(installer_failure_message(name, exit_code));
  }
  return restart_need_of(exit_code);
}

Result<RestartNeed> run_installer(const std::string& path,
                                  const std::vector<std::string>& arguments,
                                  const std::string& working_directory,
                                  std::string_view name) {
  return run_installer(path, arguments, working_directory, name, run_and_wait);
}

}  // namespace velmo
