/*
 * Writes one line to the caller's standard output or standard error. A console gets the text
 * widened by to_wide and written with WriteConsoleW; any other handle, such as a pipe or file,
 * gets the bytes plus CRLF through WriteFile.
 */
#include <windows.h>

#include <string>

#include "platform/caller_output.h"
#include "platform/win/wide.h"

namespace velmo {

bool write_line_to_caller(CallerStream stream, std::string_view text) {
  const HANDLE handle =
      ::GetStdHandle(stream == CallerStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  // A process started without that stream gets null or an invalid handle, and the line is dropped
  // as a failure.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  const std::string line = std::string(text) + "\r\n";
  DWORD mode = 0;
  // GetConsoleMode succeeds only on console handles, so it serves as the test for which way to
  // write.
  if (::GetConsoleMode(handle, &mode)) {
    const std::wstring wide = to_wide(line);
    DWORD written = 0;
    return ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written,
                           nullptr) != FALSE;
  }
  DWORD written = 0;
  // A short write counts as failure as well: all of the line must have gone out.
  return ::WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) !=
             FALSE &&
         written == line.size();
}

}  // namespace velmo
