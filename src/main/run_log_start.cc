/*
 * Starts the assistant's run log and writes its opening lines. run_log_mode names the mode,
 * start_assistant_run_log opens the log with the log folder when one is available, and
 * log_run_header and log_install_dir add the lines that describe this run.
 */
#include "main/run_log_start.h"

#include <string>

#include "app/assistant_version.h"
#include "environment/data_directory.h"
#include "network/bootstrap_policy.h"
#include "platform/os_version.h"
#include "platform/process.h"
#include "platform/windows_command_line.h"

namespace velmo {

namespace {

constexpr char kRunLogArea[] = "run";

std::string windows_text() {
  const std::optional<OsVersion> version = read_os_version();
  if (!version) {
    return "Windows 版本：未知";
  }
  // Any product type other than workstation is reported as a server.
  const char* kind = version->product_type == kProductWorkstation ? "工作站" : "服务器";
  return "Windows 版本：" + std::to_string(version->major) + "." + std::to_string(version->minor) +
         "，内部版本 " + std::to_string(version->build) + "，" + kind;
}

std::string command_line_text(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    // The separator goes before each argument except the first, so the line has no trailing space.
    if (!line.empty()) {
      line += ' ';
    }
    line += quote_windows_argument(arg);
  }
  return line;
}

// The policy's fixed parameters may stay in a logged address: they say
// nothing about the user.
std::vector<std::string> policy_queries() {
  const std::string_view path_and_query = kPolicyPathAndQuery;
  // Keeps everything after the first '?'. Without one, find returns npos, npos + 1 wraps to 0, and
  // the whole string is kept.
  return {std::string(path_and_query.substr(path_and_query.find('?') + 1))};
}

}  // namespace

std::string_view run_log_mode(const RunFlags& flags, bool quiet) {
  // Checked in this order, so quiet outranks every flag and launch_main outranks preview_startup
  // when both are set.
  if (quiet) {
    return "quiet";
  }
  if (flags.launch_main) {
    return "launch";
  }
  if (flags.preview_startup) {
    return "preview";
  }
  if (flags.installer) {
    return "installer";
  }
  if (flags.resume) {
    return "resume";
  }
  return "window";
}

std::unique_ptr<RunLog> start_assistant_run_log(std::string_view mode) {
  RunLogSetup setup;
  setup.mode = std::string(mode);
  setup.allowed_queries = policy_queries();
  // A folder that cannot be made or protected leaves the log without a
  // file: writing it anywhere less protected would let others change what
  // support reads.
  if (Result<std::string> folder = log_directory()) {
    setup.folder = std::move(*folder);
  }
  return RunLog::start(setup);
}

void log_run_header(const std::vector<std::string>& args) {
  log_event(kRunLogArea, std::string("安装与更新助手 ") + kAssistantVersion);
  log_event(kRunLogArea, windows_text());
  log_event(kRunLogArea, std::string("管理员权限：") + (is_process_elevated() ? "是" : "否"));
  log_event(kRunLogArea, "命令行：" + command_line_text(args));
  log_event(kRunLogArea, "策略服务：" + built_in_policy_origin());
}

void log_install_dir(const std::optional<std::string>& install_dir) {
  // An absent directory still writes a line, with the not-found text.
  log_event(kRunLogArea,
            install_dir ? "安装目录：" + *install_dir : std::string("安装目录：未找到"));
}

}  // namespace velmo
