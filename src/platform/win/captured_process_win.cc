/*
 * Runs a program with no window and no console input, and collects its standard output up to
 * kMaxCapturedBytes. Two pipes carry standard output and standard error, and the NUL device serves
 * as standard input. InheritedHandleList limits what the child inherits to those three handles.
 * After the start, our copies of the child's ends are closed, so both drains finish when the
 * child's ends close. Then the exit code is read once the process has ended.
 */
#include <windows.h>

#include <array>
#include <thread>
#include <vector>

#include "platform/captured_process.h"
#include "platform/win/handles.h"
#include "platform/win/wide.h"
#include "platform/windows_command_line.h"

namespace velmo {

namespace {

// Both ends are owned. Resetting `write` on our side is what lets a drain of `read` reach its end.
struct Pipe {
  UniqueHandle read;
  UniqueHandle write;
};

// The write end is inheritable, the read end stays with us.
OsResult<Pipe> make_pipe() {
  // TRUE makes both new ends inheritable; the read end's flag is cleared right after.
  SECURITY_ATTRIBUTES security{sizeof(security), nullptr, TRUE};
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  if (!::CreatePipe(&read, &write, &security, 0)) {
    return std::unexpected(last_os_error());
  }
  // The ends are wrapped before the flag is changed, so a failure there still closes both.
  Pipe pipe{UniqueHandle(read), UniqueHandle(write)};
  if (!::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0)) {
    return std::unexpected(last_os_error());
  }
  return pipe;
}

// A child that reads standard input sees end-of-file at once, instead of waiting on ours.
OsResult<UniqueHandle> open_null_input() {
  SECURITY_ATTRIBUTES security{sizeof(security), nullptr, TRUE};
  UniqueHandle null(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &security, OPEN_EXISTING, 0, nullptr));
  if (!null) {
    return std::unexpected(last_os_error());
  }
  return null;
}

// Restricts inheritance to the three standard handles: another thread
// starting a program at the same moment must not inherit our pipe ends,
// or the pipe would stay open after our child ended and the read would
// never finish.
class InheritedHandleList {
 public:
  explicit InheritedHandleList(std::array<HANDLE, 3> handles) : handles_(handles) {}
  ~InheritedHandleList() {
    if (initialized_) {
      ::DeleteProcThreadAttributeList(list());
    }
  }
  InheritedHandleList(const InheritedHandleList&) = delete;
  InheritedHandleList& operator=(const InheritedHandleList&) = delete;

  // The first call fails by design and only reports the size the list needs; the second builds the
  // list in storage_ of that size.
  OsStatus initialize() {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    if (!::InitializeProcThreadAttributeList(list(), 1, 0, &size)) {
      return std::unexpected(last_os_error());
    }
    // Set as soon as the list exists, so the destructor deletes it even when the update below
    // fails.
    initialized_ = true;
    if (!::UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     sizeof(HANDLE) * handles_.size(), nullptr, nullptr)) {
      return std::unexpected(last_os_error());
    }
    return {};
  }

  LPPROC_THREAD_ATTRIBUTE_LIST list() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
  }

 private:
  // The attribute list refers to this array without copying it, so the array must live as long as
  // the list.
  std::array<HANDLE, 3> handles_;
  std::vector<unsigned char> storage_;
  bool initialized_ = false;
};

// Reads until the writer is gone, keeping at most `keep` bytes.
std::string drain(HANDLE read, size_t keep) {
  std::string kept;
  std::array<char, 4096> buffer;
  DWORD count = 0;
  while (::ReadFile(read, buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr) &&
         count > 0) {
    // Once `keep` bytes are kept, room is 0: later reads are still consumed so the writer never
    // blocks, but nothing more is kept. With keep 10000, two full reads keep 8192, and the third
    // keeps 1808 of its 4096.
    const size_t room = keep - kept.size();
    kept.append(buffer.data(), std::min<size_t>(room, count));
  }
  return kept;
}

}  // namespace

std::string system_directory() {
  wchar_t directory[MAX_PATH + 1] = {};
  // One slot is left for the terminator. A return above MAX_PATH is the size that would be needed,
  // and is treated like failure: an empty string.
  const UINT length = ::GetSystemDirectoryW(directory, MAX_PATH);
  if (length == 0 || length > MAX_PATH) {
    return {};
  }
  return from_wide(std::wstring_view(directory, length));
}

std::string system_program_path(std::string_view name) {
  std::string path = system_directory();
  if (path.empty()) {
    // Without the directory, the bare name is returned as it stands.
    return std::string(name);
  }
  path.push_back('\\');
  path.append(name);
  return path;
}

OsResult<CapturedRun> run_captured(const std::string& program,
                                   const std::vector<std::string>& arguments) {
  // Without the system directory nothing starts: inheriting ours instead is
  // what this avoids.
  const std::wstring directory = to_wide(system_directory());
  if (directory.empty()) {
    return std::unexpected(os_error_from_code(ERROR_PATH_NOT_FOUND));
  }
  ASSIGN_OR_RETURN(Pipe output, make_pipe());
  ASSIGN_OR_RETURN(Pipe error, make_pipe());
  ASSIGN_OR_RETURN(UniqueHandle input, open_null_input());
  // Standard input, output and error, in the order the child receives them.
  InheritedHandleList inherited({input.get(), output.write.get(), error.write.get()});
  RETURN_IF_ERROR(inherited.initialize());

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output.write.get();
  startup.StartupInfo.hStdError = error.write.get();
  startup.lpAttributeList = inherited.list();

  std::wstring command_line = to_wide(build_windows_command_line(program, arguments));
  PROCESS_INFORMATION info{};
  // The program is passed as the application name, so it is not looked up on the search path.
  // CreateProcessW may write into the command line, hence the mutable buffer.
  if (!::CreateProcessW(to_wide(program).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, directory.c_str(),
                        &startup.StartupInfo, &info)) {
    return std::unexpected(last_os_error());
  }
  UniqueHandle process(info.hProcess);
  UniqueHandle thread(info.hThread);
  // Our copies of the child's ends must go, or the reads never see the end.
  output.write.reset();
  error.write.reset();
  input.reset();

  // Standard error is drained on its own thread and discarded (keep 0). If one thread read
  // standard output while the child filled the standard error pipe, both sides would wait forever.
  std::thread error_reader([read = error.read.get()] { drain(read, 0); });
  CapturedRun run;
  run.standard_output = drain(output.read.get(), kMaxCapturedBytes);
  error_reader.join();

  ::WaitForSingleObject(process.get(), INFINITE);
  DWORD exit_code = 0;
  if (!::GetExitCodeProcess(process.get(), &exit_code)) {
    return std::unexpected(last_os_error());
  }
  run.exit_code = exit_code;
  return run;
}

}  // namespace velmo
