/*
 * Moves a finished download from its partial name to its final name. It first removes any earlier
 * file at the final name, then renames the partial file. Each failure carries a phrase for the
 * user.
 */
#include "platform/replace_file.h"

#include "platform/file_system.h"
#include "platform/os_error.h"

namespace velmo {

namespace {

Status remove_old_final_file(const std::string& final_path) {
  // When no earlier file exists, there is nothing to remove and no failure.
  if (path_exists(final_path)) {
    RETURN_IF_ERROR(with_phrase(remove_file(final_path), "替换旧下载文件失败"));
  }
  return ok();
}

}  // namespace

Status replace_file(const std::string& partial_path, const std::string& final_path) {
  RETURN_IF_ERROR(remove_old_final_file(final_path));
  RETURN_IF_ERROR(with_phrase(rename_path(partial_path, final_path), "保存下载文件失败"));
  return ok();
}

Status replace_held_file(File& partial,
                         const std::string& partial_path,
                         const std::string& final_path) {
  RETURN_IF_ERROR(remove_old_final_file(final_path));
  RETURN_IF_ERROR(with_phrase(partial.rename_held(partial_path, final_path), "保存下载文件失败"));
  return ok();
}

}  // namespace velmo
