/*
 * Writes one line, the text plus a newline, to the caller's standard output or error stream,
 * looping over partial writes; a failed or empty write stops and gives false.
 */
#include <unistd.h>

#include <string>

#include "platform/caller_output.h"

namespace velmo {

bool write_line_to_caller(CallerStream stream, std::string_view text) {
  const int fd = stream == CallerStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  const std::string line = std::string(text) + "\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n <= 0) {
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace velmo
