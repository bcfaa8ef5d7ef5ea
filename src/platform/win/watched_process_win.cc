/*
 * Starts a program whose process handle a WatchedProcess keeps, and polls that handle for an exit
 * code without blocking. It also finds a visible top-level window of a process by its id, either
 * to test whether one exists or to bring it to the front.
 */
#include <windows.h>

#include "platform/watched_process.h"
#include "platform/win/create_process.h"

namespace velmo {

namespace {

struct WindowSearch {
  DWORD process_id = 0;
  HWND found = nullptr;
};

BOOL CALLBACK find_visible_window(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  if (owner == search->process_id && ::IsWindowVisible(window)) {
    search->found = window;
    // Returning FALSE ends EnumWindows at the first visible window found, so when there are
    // several, only that first one is used.
    return FALSE;
  }
  return TRUE;
}

HWND visible_window_of(DWORD process_id) {
  WindowSearch search{process_id, nullptr};
  ::EnumWindows(find_visible_window, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HANDLE handle_of(intptr_t native) {
  return reinterpret_cast<HANDLE>(native);
}

}  // namespace

OsResult<WatchedProcess> WatchedProcess::start(const std::string& program,
                                               const std::vector<std::string>& arguments,
                                               const std::string& working_directory) {
  ASSIGN_OR_RETURN(CreatedProcess created,
                   create_process_in(program, arguments, working_directory));
  // The handle is released from its owner here; WatchedProcess closes it later through
  // close_native.
  return WatchedProcess(reinterpret_cast<intptr_t>(created.process.release()), created.id);
}

void WatchedProcess::close_native(intptr_t native) {
  ::CloseHandle(handle_of(native));
}

bool WatchedProcess::has_visible_window() const {
  return visible_window_of(id_) != nullptr;
}

OsResult<std::optional<int32_t>> WatchedProcess::exit_code() const {
  // A zero time-out only polls: a process still running gives an empty optional, not an error.
  const DWORD waited = ::WaitForSingleObject(handle_of(native_.get()), 0);
  if (waited == WAIT_TIMEOUT) {
    return std::optional<int32_t>();
  }
  if (waited != WAIT_OBJECT_0) {
    return std::unexpected(last_os_error());
  }
  DWORD code = 0;
  if (!::GetExitCodeProcess(handle_of(native_.get()), &code)) {
    return std::unexpected(last_os_error());
  }
  // Unsigned exit codes above INT32_MAX come out negative.
  return std::optional<int32_t>(static_cast<int32_t>(code));
}

void bring_process_window_to_front(uint32_t process_id) {
  if (HWND window = visible_window_of(process_id)) {
    ::SetForegroundWindow(window);
  }
}

}  // namespace velmo
