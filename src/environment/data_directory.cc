/*
 * Derives the assistant's folders from the ProgramData root and, for callers that write there,
 * creates and protects them. Each Result-returning getter secures the data directory before its
 * own subfolder, so a parent is protected before its child.
 */
#include "environment/data_directory.h"

#include "platform/file_system.h"
#include "platform/os_error.h"
#include "platform/secure_directory.h"

namespace velmo {

std::string data_root() {
  return environment_variable("ProgramData").value_or("C:\\ProgramData");
}

std::string data_directory() {
  return path_join(data_root(), "VelmoInstaller");
}

std::string download_directory_path() {
  return path_join(data_directory(), "downloads");
}

OsStatus secure_data_directory() {
  // The root is only made to exist; securing applies to the assistant's own folder below it.
  RETURN_IF_ERROR(create_directories(data_root()));
  return secure_directory(data_directory());
}

bool is_data_directory_secure() {
  return is_secure_directory(data_directory());
}

Result<std::string> download_directory() {
  const std::string directory = download_directory_path();
  RETURN_IF_ERROR(with_phrase(secure_data_directory(), "创建下载目录失败"));
  RETURN_IF_ERROR(with_phrase(secure_directory(directory), "创建下载目录失败"));
  return directory;
}

std::string log_directory_path() {
  return path_join(data_directory(), "logs");
}

Result<std::string> log_directory() {
  const std::string directory = log_directory_path();
  RETURN_IF_ERROR(with_phrase(secure_data_directory(), "创建日志目录失败"));
  RETURN_IF_ERROR(with_phrase(secure_directory(directory), "创建日志目录失败"));
  return directory;
}

}  // namespace velmo
