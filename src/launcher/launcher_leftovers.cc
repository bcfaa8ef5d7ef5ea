#include "launcher/launcher_leftovers.h"

#include "platform/file_system.h"
#include "platform/path_attributes.h"
#include "platform/recovery_path.h"

namespace velmo {

Result<std::optional<std::string>> settle_leftover_backup(const LauncherLayout& layout) {
  if (!path_exists(layout.backup)) {
    return std::nullopt;
  }
  // A directory or link under the backup's name was not made by us; moving
  // it into the launcher's place would hand the shortcut to it.
  if (!is_plain_file(layout.backup)) {
    return fail("遗留的启动器更新备份不是普通文件，已保留现场并停止覆盖。");
  }
  if (!path_exists(layout.launcher)) {
    RETURN_IF_ERROR(
        with_phrase(rename_path(layout.backup, layout.launcher), "恢复遗留工作台启动器失败"));
    return std::nullopt;
  }
  if (!is_plain_file(layout.launcher)) {
    return fail("当前工作台启动器不是普通文件，已保留遗留备份并停止覆盖。");
  }
  // Moved aside, not deleted: should this run fail too, the old launcher
  // still exists somewhere beside the new one.
  std::string archived = make_recovery_path(layout.backup, kStaleLauncherBackupTag);
  RETURN_IF_ERROR(
      with_phrase(rename_path(layout.backup, archived), "归档遗留工作台启动器备份失败"));
  return archived;
}

void discard_archived_backup(const std::string& archived) {
  if (is_plain_file(archived)) {
    (void)remove_file(archived);
  }
}

Status clear_leftover_part(const std::string& part) {
  if (!path_exists(part)) {
    return ok();
  }
  // Deleting a link would be harmless, but copying onto the name later
  // would write through it; a foreign object here means stop and look.
  if (!is_plain_file(part)) {
    return fail("遗留的启动器安装临时文件不是普通文件，已保留现场并停止覆盖。");
  }
  RETURN_IF_ERROR(with_phrase(remove_file(part), "清理启动器安装临时文件失败"));
  return ok();
}

}  // namespace velmo
