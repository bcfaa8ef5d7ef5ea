/*
 * Installs or updates the workbench's main program and install manifest in one directory so that a
 * failure leaves the previous installation in place. apply_verified_installer runs the steps in
 * order: it checks the directory, sets leftover backups aside, renames the old program and
 * manifest to backup names under a MainProgramBackup guard, copies the new program in under a
 * partial name, verifies it and renames it into place, then writes the manifest and the launcher.
 * On failure the guard puts the backups back or, for a fresh install, deletes the new files; on
 * success commit moves the backups aside and deletes them.
 */
#include "install/main_program_install.h"

#include <utility>

#include "environment/install_location.h"
#include "install/command_library.h"
#include "install/install_directory.h"
#include "network/sha256_file.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_attributes.h"
#include "platform/recovery_path.h"
#include "platform/run_log.h"
#include "platform/windows_path.h"
#include "product_files/install_manifest.h"

namespace velmo {

namespace {

constexpr char kInstallLogArea[] = "install";
constexpr char kBackupSuffix[] = ".velmo-update-backup";
constexpr char kPartialSuffix[] = ".velmo-install-partial";
constexpr char kOlderLauncherName[] = "VelmoQen工作台启动器.exe";

std::string with_second_error(std::string message, std::string_view joint, const OsError& error) {
  return message + "；" + std::string(joint) + describe_os_error(error);
}

// Moves `first` then `second`; when the second move fails the first is
// undone, and both errors are reported when that fails too.
struct PairedMove {
  // An empty first_from skips the first move and an empty second_from skips the second;
  // archive_stale_update_backups relies on this when only one backup exists.
  std::string first_from;
  std::string first_to;
  std::string second_from;
  std::string second_to;
  std::string first_phrase;
  std::string second_phrase;
  std::string undo_phrase;  // "恢复主程序备份也失败："
};

void log_rename(const std::string& from, const std::string& to) {
  log_event(kInstallLogArea, "重命名 " + from + " -> " + to);
}

// Nothing is touched when the first rename fails. Once it has succeeded, a failed second rename is
// answered by renaming first_to back to first_from, so program and manifest stay under matching
// names. If that undo also fails, the message carries both errors and the first file stays under
// its new name.
Status move_pair(const PairedMove& move) {
  if (!move.first_from.empty()) {
    RETURN_IF_ERROR(with_phrase(rename_path(move.first_from, move.first_to), move.first_phrase));
    log_rename(move.first_from, move.first_to);
  }
  if (move.second_from.empty()) {
    return ok();
  }
  auto renamed = rename_path(move.second_from, move.second_to);
  if (renamed) {
    log_rename(move.second_from, move.second_to);
    return ok();
  }
  std::string message = phrase_with_error(move.second_phrase, renamed.error());
  if (!move.first_from.empty()) {
    if (auto undone = rename_path(move.first_to, move.first_from); !undone) {
      message = with_second_error(std::move(message), move.undo_phrase, undone.error());
    }
  }
  return fail(message);
}

// The copied program, verified before anything is replaced.
Status verify_partial(const InstallSource& source, const std::string& partial) {
  // An unreadable size counts as 0, so it can only match a zero-byte source, and the hash is
  // computed only when the sizes agree. Any mismatch deletes the partial file.
  const uint64_t size = file_size(partial).value_or(0);
  if (size == source.bytes) {
    ASSIGN_OR_RETURN(const std::string digest, sha256_file(partial));
    if (digests_equal(digest, source.sha256)) {
      return ok();
    }
  }
  (void)remove_file(partial);
  return fail("写入后的受保护主程序校验失败，旧版本不会被覆盖。");
}

// The cached program is read through one handle that denies writes and
// deletes for the whole copy, and the copy itself is proven afterwards, so
// nothing another process does to the cache can reach the install.
Status copy_and_flush(const InstallSource& source, const std::string& partial) {
  ASSIGN_OR_RETURN(File cached,
                   with_phrase(File::open_for_read_locked(source.path), "写入主程序临时文件失败"));
  RETURN_IF_ERROR(with_phrase(cached.copy_to(partial), "写入主程序临时文件失败"));
  {
    // The written copy is reopened through its own handle and flushed before it is verified and
    // renamed into place.
    ASSIGN_OR_RETURN(File file, with_phrase(File::open_append(partial), "保存主程序临时文件失败"));
    RETURN_IF_ERROR(with_phrase(file.flush(), "保存主程序临时文件失败"));
  }
  return ok();
}

// The partial name did not exist when this run started (a leftover stops
// the install before), so whatever is there now is this run's own: it is
// removed on any failure, or every later run would refuse to go on.
Status place_new_program(const InstallSource& source, const InstallPaths& paths) {
  if (Status copied = copy_and_flush(source, paths.partial); !copied) {
    (void)remove_file(paths.partial);
    return copied;
  }
  if (Status verified = verify_partial(source, paths.partial); !verified) {
    (void)remove_file(paths.partial);
    return verified;
  }
  // This rename is the one step that makes the new program appear under the main name; until then
  // the old program exists only under its backup name (update) or not at all (fresh install).
  if (auto renamed = rename_path(paths.partial, paths.main_program); !renamed) {
    (void)remove_file(paths.partial);
    return fail(phrase_with_error("安装受保护主程序失败", renamed.error()));
  }
  log_event(kInstallLogArea,
            "已放入新主程序 " + paths.main_program + "（SHA-256 " + source.sha256 + "）");
  return ok();
}

std::string restore_result(const Status& status) {
  return status ? "成功" : status.error();
}

}  // namespace

InstallPaths::InstallPaths(const std::string& dir)
    : install_dir(dir),
      main_program(path_join(dir, kMainProgramFileName)),
      manifest(path_join(dir, kInstallManifestFileName)),
      program_backup(main_program + kBackupSuffix),
      manifest_backup(manifest + kBackupSuffix),
      partial(main_program + kPartialSuffix) {}

MainProgramBackup::MainProgramBackup(InstallPaths paths, bool has_backups)
    : paths_(std::move(paths)), has_backups_(has_backups) {}

MainProgramBackup::~MainProgramBackup() {
  if (active_) {
    (void)restore_main_program(*this);
  }
}

// std::exchange clears active_ in the moved-from guard, so only one object ever restores. Without
// it, returning the guard out of backup_main_program would let the temporary's destructor undo the
// backup at once.
MainProgramBackup::MainProgramBackup(MainProgramBackup&& other) noexcept
    : paths_(other.paths_),
      active_(std::exchange(other.active_, false)),
      has_backups_(other.has_backups_),
      program_restored_(other.program_restored_),
      manifest_restored_(other.manifest_restored_) {}

Status validate_install_directory(const InstallPaths& paths, bool recognised) {
  if (!parent_path(paths.install_dir)) {
    return fail("不能把磁盘根目录作为安装目录。");
  }
  if (recognised) {
    return ok();
  }
  // For a directory without a readable manifest, any one of these four names existing is enough to
  // refuse.
  for (const std::string& name :
       {paths.main_program, paths.manifest, path_join(paths.install_dir, kOlderLauncherName),
        path_join(paths.install_dir, kCommandLibraryDirName)}) {
    // A dangling link counts too: it is a name we cannot account for.
    if (path_exists(name)) {
      return fail(
          "安装目录包含同名程序、启动器、安装清单或旧命令库，但无法确认是本产品安装目录；"
          "请选择空目录。");
    }
  }
  return ok();
}

Status archive_stale_update_backups(const InstallPaths& paths, bool recognised) {
  const bool program_backup = path_exists(paths.program_backup);
  const bool manifest_backup = path_exists(paths.manifest_backup);
  if (!program_backup && !manifest_backup) {
    return ok();
  }
  if (!recognised) {
    return fail("检测到未处理的旧程序更新备份，且当前安装不完整；已保留现场并停止覆盖。");
  }
  // Both backups are checked to be plain files before either is moved, so a refusal leaves both
  // untouched.
  if (program_backup && !is_plain_file(paths.program_backup)) {
    return fail("旧主程序更新备份不是普通文件，已保留现场并停止覆盖。");
  }
  if (manifest_backup && !is_plain_file(paths.manifest_backup)) {
    return fail("旧安装清单备份不是普通文件，已保留现场并停止覆盖。");
  }
  // The program backup goes first. When only the manifest backup exists, first_from stays empty
  // and move_pair has nothing to undo if the manifest move fails.
  PairedMove move;
  if (program_backup) {
    move.first_from = paths.program_backup;
    move.first_to = make_recovery_path(paths.program_backup, "stale-program");
  }
  if (manifest_backup) {
    move.second_from = paths.manifest_backup;
    move.second_to = make_recovery_path(paths.manifest_backup, "stale-manifest");
  }
  move.first_phrase = "归档遗留主程序备份失败";
  move.second_phrase = "归档遗留安装清单备份失败";
  move.undo_phrase = "恢复主程序备份也失败：";
  return move_pair(move);
}

Result<MainProgramBackup> backup_main_program(const InstallPaths& paths, bool recognised) {
  // After archive_stale_update_backups has succeeded, neither backup name exists; a backup found
  // here is refused so the renames below never replace it.
  if (path_exists(paths.program_backup) || path_exists(paths.manifest_backup)) {
    return fail("检测到未处理的旧程序更新备份，已拒绝继续覆盖。");
  }
  // A fresh install has nothing to move: the guard starts with has_backups false, and a restore
  // then deletes the new program and manifest.
  if (!recognised) {
    return MainProgramBackup(paths, false);
  }
  if (!is_plain_file(paths.main_program) || !is_plain_file(paths.manifest)) {
    return fail("旧主程序或安装清单不是普通文件，已拒绝覆盖。");
  }
  // If the manifest cannot be moved, move_pair renames the program back, so the directory either
  // is unchanged or has both files under their backup names, unless that undo fails too.
  const PairedMove move{.first_from = paths.main_program,
                        .first_to = paths.program_backup,
                        .second_from = paths.manifest,
                        .second_to = paths.manifest_backup,
                        .first_phrase = "备份旧主程序失败",
                        .second_phrase = "备份旧安装清单失败",
                        .undo_phrase = "恢复旧主程序也失败："};
  RETURN_IF_ERROR(move_pair(move));
  return MainProgramBackup(paths, true);
}

Status install_main_program(const InstallSource& source,
                            const InstallPaths& paths,
                            std::string_view version,
                            const InstallServices& services) {
  RETURN_IF_ERROR(place_new_program(source, paths));
  RETURN_IF_ERROR(write_install_manifest(paths.manifest, paths.install_dir, paths.main_program,
                                         std::string(version)));
  return services.install_startup_launcher(paths.install_dir);
}

Status commit_main_program_backup(MainProgramBackup& backup) {
  if (!backup.active_) {
    return ok();
  }
  // A fresh install has no backups to drop; clearing active_ keeps the new files.
  if (!backup.has_backups_) {
    backup.active_ = false;
    return ok();
  }
  const InstallPaths& paths = backup.paths_;
  // The backups are first renamed to recovery names, which frees the backup names that
  // backup_main_program refuses to go on beside, and only then deleted. The deletion results are
  // ignored, so a file that cannot be deleted stays under a recovery name and does not block the
  // next update.
  const PairedMove move{.first_from = paths.program_backup,
                        .first_to = make_recovery_path(paths.program_backup, "program"),
                        .second_from = paths.manifest_backup,
                        .second_to = make_recovery_path(paths.manifest_backup, "manifest"),
                        .first_phrase = "收口旧主程序备份失败",
                        .second_phrase = "收口旧安装清单备份失败",
                        .undo_phrase = "恢复旧主程序备份也失败："};
  RETURN_IF_ERROR(move_pair(move));
  (void)remove_file(move.first_to);
  (void)remove_file(move.second_to);
  backup.active_ = false;
  return ok();
}

Status restore_main_program(MainProgramBackup& backup) {
  if (!backup.active_) {
    return ok();
  }
  const InstallPaths& paths = backup.paths_;
  // For a fresh install, each new file is deleted if it is a plain file and an absent one is fine.
  // Anything else stops the restore with the guard still active.
  if (!backup.has_backups_) {
    RETURN_IF_ERROR(remove_plain_file_keep_other(paths.main_program, "未完成的新主程序"));
    RETURN_IF_ERROR(remove_plain_file_keep_other(paths.manifest, "未完成的新安装清单"));
    backup.active_ = false;
    return ok();
  }
  // Both pending backups are checked before either rename, so a missing manifest backup does not
  // leave the old program restored beside the new manifest.
  if (!backup.program_restored_ && !is_plain_file(paths.program_backup)) {
    return fail("恢复旧安装前发现主程序备份缺失或类型异常，现有文件已保留。");
  }
  if (!backup.manifest_restored_ && !is_plain_file(paths.manifest_backup)) {
    return fail("恢复旧安装前发现安装清单备份缺失或类型异常，现有文件已保留。");
  }
  // The restored flags record each finished half: if the manifest step fails, a second call skips
  // the program and retries only the manifest.
  if (!backup.program_restored_) {
    if (Status restored =
            restore_file_from_backup(paths.main_program, paths.program_backup, "旧主程序");
        !restored) {
      return restored;
    }
    backup.program_restored_ = true;
  }
  if (!backup.manifest_restored_) {
    if (Status restored =
            restore_file_from_backup(paths.manifest, paths.manifest_backup, "旧安装清单");
        !restored) {
      return restored;
    }
    backup.manifest_restored_ = true;
  }
  backup.active_ = false;
  return ok();
}

Status restore_file_from_backup(const std::string& target,
                                const std::string& backup,
                                std::string_view label) {
  const std::string what(label);
  // The backup is checked before the target is deleted, so a missing or foreign backup never costs
  // the file at the target name.
  if (!is_plain_file(backup)) {
    return fail("恢复" + what + "前发现备份缺失或类型异常，现有文件已保留。");
  }
  RETURN_IF_ERROR(remove_plain_file_keep_other(target, "未完成的更新文件"));
  RETURN_IF_ERROR(with_phrase(rename_path(backup, target), "恢复" + what + "失败"));
  log_event(kInstallLogArea, "已从备份恢复" + what + "：" + backup + " -> " + target);
  return ok();
}

Status remove_plain_file_keep_other(const std::string& path, std::string_view label) {
  // Any failure to read the attributes, not only a missing path, is treated as nothing there and
  // succeeds.
  const OsResult<PathAttributes> attributes = read_path_attributes(path);
  if (!attributes) {
    return ok();
  }
  if (!is_plain_file(*attributes)) {
    return fail(std::string(label) + "不是普通文件，已保留现场。");
  }
  RETURN_IF_ERROR(with_phrase(remove_file(path), "清理" + std::string(label) + "失败"));
  return ok();
}

Status apply_verified_installer(const std::string& installer_path,
                                const std::string& install_dir,
                                const VerifiedRelease& release,
                                const InstallServices& services) {
  ASSIGN_OR_RETURN(const InstallSource source, prepare_install_source(installer_path, release));
  RETURN_IF_ERROR(prepare_install_directory(install_dir));
  const InstallPaths paths(install_dir);
  // The directory counts as a recognised installation exactly when its manifest can be read; the
  // checks and backups below branch on this.
  const bool recognised = read_install_manifest(install_dir).has_value();
  RETURN_IF_ERROR(validate_install_directory(paths, recognised));
  RETURN_IF_ERROR(services.ensure_workbench_not_running(install_dir));
  // place_new_program deletes its own partial file on every failure, so a partial file found here
  // comes from an earlier run and is refused rather than overwritten.
  if (path_exists(paths.partial)) {
    return fail("检测到未处理的主程序安装临时文件，已拒绝继续覆盖。");
  }
  RETURN_IF_ERROR(archive_stale_update_backups(paths, recognised));
  // If backing up the command library fails, program_backup goes out of scope still active, and
  // its destructor puts the old program and manifest back.
  ASSIGN_OR_RETURN(MainProgramBackup program_backup, backup_main_program(paths, recognised));
  ASSIGN_OR_RETURN(CommandLibraryBackup library_backup,
                   backup_command_library(install_dir, recognised));
  const Status installed = install_main_program(source, paths, release.latest_version, services);
  if (!installed) {
    // Both restores are attempted even when the first fails, and the install's own error comes
    // first in the combined message, followed by the result of each restore.
    const Status program_restored = restore_main_program(program_backup);
    const Status library_restored = restore_command_library(library_backup);
    if (program_restored && library_restored) {
      return installed;
    }
    return fail(installed.error() + "；自动恢复失败：主程序=" + restore_result(program_restored) +
                "，旧命令库=" + restore_result(library_restored));
  }
  // If the commit fails, program_backup is still active and its destructor attempts a restore on
  // return.
  RETURN_IF_ERROR(commit_main_program_backup(program_backup));
  RETURN_IF_ERROR(finish_command_library_migration(library_backup));
  return record_install_location(install_dir);
}

}  // namespace velmo
