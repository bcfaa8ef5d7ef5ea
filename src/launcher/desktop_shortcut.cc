/*
 * Writes the workbench's desktop shortcut. It picks a desktop folder and fills the link fields so
 * that the launcher starts with the launch argument from the install directory under the main
 * program's icon. It then saves the link through the platform's shell service and marks it to run
 * as user. A failed shell step is reported with a phrase naming that step and the failing HRESULT.
 */
#include "launcher/desktop_shortcut.h"

#include "launcher/desktop_folder.h"
#include "launcher/shortcut_run_as_user.h"
#include "platform/file_system.h"
#include "platform/hresult_text.h"

namespace velmo {

namespace {

const char* step_phrase(ShellLinkStep step) {
  switch (step) {
    case ShellLinkStep::kInitializeCom:
      return "Windows 快捷方式服务初始化失败";
    case ShellLinkStep::kCreateObject:
      return "Windows 快捷方式对象创建失败";
    case ShellLinkStep::kSetTarget:
      return "设置启动程序失败";
    case ShellLinkStep::kSetArguments:
      return "设置启动参数失败";
    case ShellLinkStep::kSetWorkingDirectory:
      return "设置工作目录失败";
    case ShellLinkStep::kSetIcon:
      return "设置快捷方式图标失败";
    case ShellLinkStep::kQuerySaveInterface:
      return "快捷方式保存接口获取失败";
    case ShellLinkStep::kSave:
      return "保存桌面快捷方式失败";
  }
  // This is reached only for a step value outside the listed enumerators, which falls back to the
  // save phrase.
  return "保存桌面快捷方式失败";
}

}  // namespace

ShellLinkFields desktop_shortcut_fields(const std::string& install_dir,
                                        const std::string& launcher_path,
                                        const std::string& main_program_path) {
  return ShellLinkFields{.target = launcher_path,
                         .arguments = kLaunchMainArgument,
                         .working_directory = install_dir,
                         .icon_path = main_program_path,
                         .icon_index = 0};
}

std::string shell_link_failure_message(const ShellLinkFailure& failure) {
  return hresult_failure(step_phrase(failure.step), failure.hresult);
}

Result<std::string> write_desktop_shortcut(const std::string& install_dir,
                                           const std::string& launcher_path,
                                           const std::string& main_program_path,
                                           const LauncherPlatform& platform) {
  ASSIGN_OR_RETURN(const std::string desktop, find_desktop_folder(platform));
  const std::string link_path = path_join(desktop, kDesktopShortcutFileName);
  const ShellLinkStatus saved = platform.save_shell_link(
      desktop_shortcut_fields(install_dir, launcher_path, main_program_path), link_path);
  if (!saved) {
    return fail(shell_link_failure_message(saved.error()));
  }
  // The run-as-user mark is applied to the saved file, so it must come after the save; if the mark
  // fails, the link saved above stays in place.
  RETURN_IF_ERROR(mark_shortcut_run_as_user(link_path));
  return link_path;
}

}  // namespace velmo
