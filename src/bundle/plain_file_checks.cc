/*
 * Keeps file deletions and reads from acting on a link or directory under a file's name:
 * check_plain_file rejects anything that is not a plain file, and removal runs that check first.
 */
#include "bundle/plain_file_checks.h"

#include "platform/file_system.h"
#include "platform/path_attributes.h"

namespace velmo {

Status check_plain_file(const std::string& path, std::string_view label) {
  ASSIGN_OR_RETURN(const PathAttributes attributes,
                   with_phrase(read_path_attributes(path), "检查" + std::string(label) + "失败"));
  if (!is_plain_file(attributes)) {
    return fail(std::string(label) + "不是普通文件，已停止更新。");
  }
  return ok();
}

Status remove_plain_file_if_present(const std::string& path, std::string_view label) {
  // Attributes that cannot be read count as nothing there, so no delete is tried and the call
  // succeeds.
  if (!read_path_attributes(path)) {
    return ok();
  }
  RETURN_IF_ERROR(check_plain_file(path, label));
  RETURN_IF_ERROR(with_phrase(remove_file(path), "清理" + std::string(label) + "失败"));
  return ok();
}

}  // namespace velmo
