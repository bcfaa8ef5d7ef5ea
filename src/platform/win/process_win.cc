/*
 * Wraps Win32 calls about the current process: its file path, the temp directory, its ids and its
 * elevation. It also starts other programs, either waiting for them to exit or leaving them
 * detached. Failures come back as nullopt, false or an OsResult error.
 */
#include <windows.h>

#include <vector>

#include "platform/process.h"
#include "platform/win/create_process.h"
#include "platform/win/handles.h"
#include "platform/win/wide.h"
#include "platform/windows_command_line.h"

namespace velmo {

std::optional<std::string> current_program_path() {
  // Paths can exceed MAX_PATH; grow until the whole path fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) {
      return std::nullopt;
    }
    // GetModuleFileNameW returns the full buffer size when it truncates, so only a shorter length
    // is a whole path.
    if (length < size) {
      return from_wide(std::wstring_view(buffer.data(), length));
    }
    // Doubling from 260 reaches 33280 characters; a path still cut off at that size is given up.
    if (buffer.size() >= 32768) {
      return std::nullopt;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> temp_directory() {
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(std::size(buffer)), buffer);
  // GetTempPathW returns the size it needs when the buffer is short, so a length at or above 262
  // means the path did not fit.
  if (length == 0 || length >= std::size(buffer)) {
    return std::nullopt;
  }
  return from_wide(std::wstring_view(buffer, length));
}

uint32_t current_process_id() {
  return ::GetCurrentProcessId();
}

uint32_t current_thread_id() {
  return ::GetCurrentThreadId();
}

bool is_process_elevated() {
  HANDLE raw = nullptr;
  // A token that cannot be opened or read counts as not elevated.
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    return false;
  }
  const UniqueHandle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!::GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof(elevation), &size)) {
    return false;
  }
  return elevation.TokenIsElevated != 0;
}

bool wait_for_process_exit(uint32_t process_id) {
  UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, process_id));
  if (!process) {
    return false;
  }
  ::WaitForSingleObject(process.get(), INFINITE);
  return true;
}

OsResult<int32_t> run_and_wait(const std::string& program,
                               const std::vector<std::string>& arguments,
                               const std::string& working_directory) {
  std::wstring command_line = to_wide(build_windows_command_line(program, arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // The program is given both as the application name and as the first word of the command line;
  // CREATE_NO_WINDOW keeps a console program from getting a console window.
  if (!::CreateProcessW(to_wide(program).c_str(), command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        to_wide(working_directory).c_str(), &startup, &info)) {
    return std::unexpected(last_os_error());
  }
  // Owned from here, so every later return closes both handles; the thread handle is never used
  // otherwise.
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) {
    return std::unexpected(last_os_error());
  }
  DWORD exit_code = 0;
  if (!::GetExitCodeProcess(process.get(), &exit_code)) {
    return std::unexpected(last_os_error());
  }
  // Exit codes above INT32_MAX, such as 0xC0000005, come out negative.
  return static_cast<int32_t>(exit_code);
}

OsStatus start_detached_process(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& working_directory) {
  // Only failure to start is reported; nothing of the created process is kept.
  RETURN_IF_ERROR(create_process_in(program, arguments, working_directory));
  return {};
}

}  // namespace velmo
