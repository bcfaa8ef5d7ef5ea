#ifndef VELMO_APP_INSTALLER_RUNNER_H_
#define VELMO_APP_INSTALLER_RUNNER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os_error.h"
#include "platform/result.h"

namespace velmo {

// The display name of an executable installer in messages.
inline constexpr char kExecutableInstallerName[] = "安装程序";

// Exit codes that mean the installer did its job: success, success with a
// restart started (1641) or required (3010), and "already installed"
// (0x00240006).
bool is_installer_success_code(int32_t exit_code);

// What a successful installer said about restarting the computer, which
// the assistant never does itself: an unattended run reports it to whoever
// deployed it.
enum class RestartNeed {
  kNone,
  kRequired,  // 3010: the installer needs a restart to finish
  kStarted,   // 1641: the installer started one
};

// The restart need of a success code; kNone for any other code.
RestartNeed restart_need_of(int32_t exit_code);

// "{name}执行失败，错误码 {code}。" with the code as a signed decimal.
std::string installer_failure_message(std::string_view name, int32_t exit_code);

// Starts a program (path, arguments, working directory) and returns its exit
// code once it ended.
using ProcessRunner = std::function<
    OsResult<int32_t>(const std::string&, const std::vector<std::string>&, const std::string&)>;

// Runs an installer in `working_directory` without a console window and
// without a time limit (an installer may download for a long time). Fails
// with "启动安装程序失败：{error}" when it cannot be started, or with the
// failure message above for any exit code outside the success codes; on
// success tells whether the computer must be restarted.
Result<RestartNeed> run_installer(const std::string& path,
                                  const std::vector<std::string>& arguments,
                                  const std::string& working_directory,
                                  std::string_view name,
                                  const ProcessRunner& run);

// The same with the system's process creation.
Result<RestartNeed> run_installer(const std::string& path,
                                  const std::vector<std::string>& arguments,
                                  const std::string& working_directory,
                                  std::string_view name);

}  // namespace velmo

#endif  // VELMO_APP_INSTALLER_RUNNER_H_
