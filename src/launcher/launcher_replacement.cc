#include "launcher/launcher_replacement.h"

#include "launcher/launcher_leftovers.h"
#include "network/sha256_file.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_attributes.h"
#include "platform/run_log.h"
#include "platform/secure_directory.h"

namespace velmo {

namespace {

constexpr char kUpdateFailed[] = "更新工作台启动器失败";

// Whether the launcher already is the source. Only a file that nobody but
// the administrators could have changed is kept, judged and hashed through
// one handle that keeps it so meanwhile: the right bytes in a file another
// account controls can be other bytes by the time it runs. A link is never
// followed.
Result<bool> launcher_is_current(const std::string& launcher, const std::string& source_digest) {
  if (!is_plain_file(launcher)) {
    return false;
  }
  OsResult<File> file = open_trusted_file(launcher);
  if (!file) {
    return false;
  }
  ASSIGN_OR_RETURN(const std::string digest, hash_open_file(*file));
  return digests_equal(digest, source_digest);
}

// The copy comes from the same handle the digest was taken from, so it is
// the file that was proven even if the source's name changed meanwhile.
// The copy is flushed before it is trusted: a rename survives a power cut
// that the copied bytes, still in the cache, would not.
Status write_verified_copy(File& source,
                           const std::string& source_digest,
                           const std::string& part) {
  RETURN_IF_ERROR(with_phrase(source.copy_to(part), "复制工作台启动器失败"));
  ASSIGN_OR_RETURN(File file, with_phrase(File::open_append(part), "保存工作台启动器失败"));
  RETURN_IF_ERROR(with_phrase(file.flush(), "保存工作台启动器失败"));
  file.close();
  ASSIGN_OR_RETURN(const std::string digest, sha256_file(part));
  if (!digests_equal(digest, source_digest)) {
    (void)remove_file(part);
    return fail("工作台启动器复制校验失败，未改写桌面入口。");
  }
  return ok();
}

// Old launcher aside, new one in, old one gone. Between the first two
// renames there is no launcher; a failure there puts the old one back.
Status swap_in(const LauncherLayout& layout) {
  RETURN_IF_ERROR(
      with_phrase(rename_path(layout.launcher, layout.backup), "备份旧工作台启动器失败"));
  if (auto moved = rename_path(layout.part, layout.launcher); !moved) {
    const std::string message = phrase_with_error(kUpdateFailed, moved.error());
    if (auto restored = rename_path(layout.backup, layout.launcher); !restored) {
      return fail(message + "；恢复旧启动器也失败：" + describe_os_error(restored.error()));
    }
    return fail(message);
  }
  RETURN_IF_ERROR(with_phrase(remove_file(layout.backup), "清理旧启动器备份失败"));
  return ok();
}

}  // namespace

Status refresh_launcher(File& source, const LauncherLayout& layout) {
  // The source's handle lets nobody write or delete it and is held until
  // the copy is proven: what was hashed is what gets copied.
  RETURN_IF_ERROR(with_phrase(source.seek(0), "读取校验文件失败"));
  ASSIGN_OR_RETURN(const std::string source_digest, hash_open_file(source));
  RETURN_IF_ERROR(clear_leftover_part(layout.part));
  ASSIGN_OR_RETURN(const bool current, launcher_is_current(layout.launcher, source_digest));
  if (current) {
    return ok();
  }
  RETURN_IF_ERROR(write_verified_copy(source, source_digest, layout.part));
  if (path_exists(layout.launcher)) {
    RETURN_IF_ERROR(swap_in(layout));
  } else {
    RETURN_IF_ERROR(with_phrase(rename_path(layout.part, layout.launcher), kUpdateFailed));
  }
  log_event("launcher", "已放入启动器 " + layout.launcher + "（SHA-256 " + source_digest + "）");
  return ok();
}

}  // namespace velmo
