/*
 * Moves an install's command library aside before it is replaced, then either puts it back or
 * retires it. backup_command_library renames the library to a fixed backup name and returns a
 * movable CommandLibraryBackup. restore_command_library renames it back, and
 * finish_command_library_migration renames it to a recovery path and tries to delete it. A backup
 * still active when destroyed or assigned over is restored, so the old library returns unless
 * finish is called.
 */
#include "install/command_library.h"

#include <utility>

#include "platform/file_system.h"
#include "platform/path_attributes.h"
#include "platform/recovery_path.h"

namespace velmo {

CommandLibraryBackup::CommandLibraryBackup(std::string library_path,
                                           std::string backup_path,
                                           bool active)
    : library_path_(std::move(library_path)),
      backup_path_(std::move(backup_path)),
      active_(active) {}

CommandLibraryBackup::~CommandLibraryBackup() {
  // Restore errors are dropped here. A backup that cannot be restored stays under its backup name,
  // which the next backup_command_library call refuses to overwrite.
  if (active_) {
    (void)restore_command_library(*this);
  }
}

CommandLibraryBackup::CommandLibraryBackup(CommandLibraryBackup&& other) noexcept
    : library_path_(std::move(other.library_path_)),
      backup_path_(std::move(other.backup_path_)),
      active_(std::exchange(other.active_, false)) {}

CommandLibraryBackup& CommandLibraryBackup::operator=(CommandLibraryBackup&& other) noexcept {
  if (this != &other) {
    // The library this object already guards is restored before it takes over another.
    if (active_) {
      (void)restore_command_library(*this);
    }
    library_path_ = std::move(other.library_path_);
    backup_path_ = std::move(other.backup_path_);
    active_ = std::exchange(other.active_, false);
  }
  return *this;
}

Result<CommandLibraryBackup> backup_command_library(const std::string& install_dir,
                                                    bool recognised) {
  const std::string library = path_join(install_dir, kCommandLibraryDirName);
  const std::string backup = library + ".velmo-installer-backup";
  // An existing backup means an earlier run neither restored nor finished; continuing would
  // overwrite it.
  if (path_exists(backup)) {
    return fail("检测到未处理的旧命令库备份，已拒绝继续覆盖。");
  }
  if (!path_exists(library)) {
    // Nothing to move, so the backup is inactive and both restore and finish do nothing.
    return CommandLibraryBackup(library, backup, false);
  }
  if (!recognised) {
    return fail("安装目录包含非本产品管理的旧命令库，已拒绝移动。");
  }
  ASSIGN_OR_RETURN(const PathAttributes attributes,
                   with_phrase(read_path_attributes(library), "检查旧命令库失败"));
  if (!is_plain_directory(attributes)) {
    return fail("旧命令库不是受支持的普通目录，已拒绝移动。");
  }
  RETURN_IF_ERROR(with_phrase(rename_path(library, backup), "备份旧命令库失败"));
  return CommandLibraryBackup(library, backup, true);
}

Status restore_command_library(CommandLibraryBackup& backup) {
  if (!backup.active_) {
    return ok();
  }
  // Something already at the original name is not overwritten. The backup is kept and active_
  // stays true, so the destructor tries again.
  if (path_exists(backup.library_path_)) {
    return fail("恢复旧命令库时发现未知目标，备份已保留。");
  }
  RETURN_IF_ERROR(
      with_phrase(rename_path(backup.backup_path_, backup.library_path_), "恢复旧命令库失败"));
  backup.active_ = false;
  return ok();
}

Status finish_command_library_migration(CommandLibraryBackup& backup) {
  if (!backup.active_) {
    return ok();
  }
  const std::string recovery = make_recovery_path(backup.backup_path_, "engine-db");
  // Renaming before deleting lets active_ clear, and a partial delete leaves its tree under the
  // recovery name, not under the backup name that would block the next run.
  RETURN_IF_ERROR(with_phrase(rename_path(backup.backup_path_, recovery), "收口旧命令库备份失败"));
  backup.active_ = false;
  // The library is retired either way; a tree that cannot be deleted now
  // only stays behind under its recovery name.
  (void)remove_directory_tree(recovery);
  return ok();
}

}  // namespace velmo
