/*
 * Platform-neutral file helpers: joining paths, and reading a small file whole while refusing it
 * once its size passes a cap.
 */
#include "platform/file_system.h"

#include <array>
#include <cerrno>

#include "platform/file.h"

namespace velmo {

std::string path_join(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  // No separator is added after an empty directory or one already ending in '\' or '/': 'C:\' and
  // 'a' give 'C:\a'.
  if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') {
    joined.push_back(kPathSeparator);
  }
  joined.append(name);
  return joined;
}

namespace {

#ifdef _WIN32
constexpr uint32_t kFileTooLarge = 223;  // ERROR_FILE_TOO_LARGE
#else
constexpr uint32_t kFileTooLarge = EFBIG;
#endif

}  // namespace

OsResult<std::string> read_small_file(const std::string& path, size_t max_bytes) {
  ASSIGN_OR_RETURN(File file, File::open_for_read(path));
  return read_small_open_file(file, max_bytes);
}

OsResult<std::string> read_small_open_file(File& file, size_t max_bytes) {
  std::string content;
  std::array<std::byte, 16384> buffer;
  for (;;) {
    ASSIGN_OR_RETURN(const size_t count, file.read(buffer));
    if (count == 0) {
      return content;
    }
    // Checked before appending, so content never exceeds max_bytes; a file of exactly max_bytes
    // passes.
    if (content.size() + count > max_bytes) {
      return std::unexpected(os_error_from_code(kFileTooLarge));
    }
    content.append(reinterpret_cast<const char*>(buffer.data()), count);
  }
}

}  // namespace velmo
