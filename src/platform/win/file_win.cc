/*
 * Gives File its Windows form: the native value is a HANDLE stored as an intptr_t and closed by
 * close_native. Each opener pairs access rights, sharing and link handling for one use. Some read
 * and share with everyone, some take a lock, and some write new or private files. Others hold a
 * file so that only this handle can change or rename it. Every mutating call first asks
 * mutation_fault and returns its error without touching the disk when it gives one. The rest of
 * the methods act on the handle the File owns.
 */
#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/file.h"
#include "platform/mutation_seam.h"
#include "platform/win/handles.h"
#include "platform/win/wide.h"

namespace velmo {

namespace {

HANDLE as_handle(intptr_t native) {
  return reinterpret_cast<HANDLE>(native);
}

}  // namespace

// Runs once for each owned handle, when its File lets go of it.
void File::close_native(intptr_t native) {
  ::CloseHandle(as_handle(native));
}

// Sharing everything means writers, renamers and deleters elsewhere are never turned away by this
// read.
OsResult<File> File::open_for_read(const std::string& path) {
  const HANDLE handle = ::CreateFileW(to_wide(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(last_os_error());
  }
  return File(reinterpret_cast<intptr_t>(handle));
}

// Only readers may share: while this is open, attempts to write, rename or delete the file fail
// with a sharing violation.
OsResult<File> File::open_for_read_locked(const std::string& path) {
  const HANDLE handle = ::CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(last_os_error());
  }
  return File(reinterpret_cast<intptr_t>(handle));
}

// Opens a link or junction itself rather than its target, so facts() sees what the name really is.
OsResult<File> File::open_for_check(const std::string& path) {
  const HANDLE handle =
      ::CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(last_os_error());
  }
  return File(reinterpret_cast<intptr_t>(handle));
}

// The handle needs attribute-reading rights, which each opener here grants.
OsResult<File::Facts> File::facts() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(reinterpret_cast<HANDLE>(native_.get()), &info)) {
    return std::unexpected(last_os_error());
  }
  // A directory or reparse point is not plain; links is the hard-link count, so a file reachable
  // under other names shows more than 1.
  const DWORD not_plain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  return Facts{.plain_file = (info.dwFileAttributes & not_plain) == 0,
               .links = static_cast<uint32_t>(info.nNumberOfLinks)};
}

namespace {

// Reading attributes too, so that facts() can tell what was opened.
OsResult<HANDLE> open_for_write(const std::string& path, DWORD disposition, DWORD flags = 0) {
  // Sharing everything, and with no reparse flag unless one is passed, so a link is followed to
  // its target.
  const HANDLE handle = ::CreateFileW(to_wide(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(last_os_error());
  }
  return handle;
}

}  // namespace

// CREATE_ALWAYS empties an existing file or makes a new one.
OsResult<File> File::create_truncate(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  ASSIGN_OR_RETURN(const HANDLE handle, open_for_write(path, CREATE_ALWAYS));
  return File(reinterpret_cast<intptr_t>(handle));
}

// CREATE_NEW fails when the name exists in any form.
OsResult<File> File::create_new(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  // A link under the name is the name taken, not a way to create whatever
  // it points at.
  ASSIGN_OR_RETURN(const HANDLE handle,
                   open_for_write(path, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT));
  return File(reinterpret_cast<intptr_t>(handle));
}

namespace {

// The SID of the account this process runs as, in the descriptor language.
OsResult<std::wstring> current_user_sid_text() {
  HANDLE raw = nullptr;
  // TOKEN_QUERY is enough to read the user from our own token.
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) {
    return std::unexpected(last_os_error());
  }
  const UniqueHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  // A size of 0 means the size query itself failed, and its error is reported.
  if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return std::unexpected(last_os_error());
  }
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    return std::unexpected(last_os_error());
  }
  // The string from ConvertSidToStringSidW is freed once it has been copied into the wstring
  // returned below.
  const UniqueLocalMem owned(text);
  return std::wstring(text);
}

}  // namespace

OsResult<File> File::create_private(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  // The user by SID rather than "owner rights": an elevated process's new
  // files are owned by the Administrators group, which is everybody who
  // can elevate.
  ASSIGN_OR_RETURN(const std::wstring user, current_user_sid_text());
  // A protected DACL ("P") inherits nothing from the folder, and its one entry gives full access
  // to the user alone.
  const std::wstring sddl = L"D:P(A;;FA;;;" + user + L")";
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &raw,
                                                              nullptr)) {
    return std::unexpected(last_os_error());
  }
  const UniqueLocalMem descriptor(raw);
  // FALSE keeps the handle out of child processes.
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.get(), FALSE};
  const HANDLE handle =
      ::CreateFileW(to_wide(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &attributes,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(last_os_error());
  }
  return File(reinterpret_cast<intptr_t>(handle));
}

namespace {

// Administrators and the system only: even reading would let another
// account hold the file open and so stop every assistant.
constexpr wchar_t kLockFileSddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";

}  // namespace

// Another holder's share mode 0 makes our open fail with exactly this code.
bool is_held_by_another(const OsError& error) {
  return error.code == ERROR_SHARING_VIOLATION;
}

OsResult<File> File::hold_lock(const std::string& path) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockFileSddl, SDDL_REVISION_1, &raw,
                                                              nullptr)) {
    return std::unexpected(last_os_error());
  }
  const UniqueLocalMem descriptor(raw);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.get(), FALSE};
  // A link under the name is opened itself, never followed.
  const HANDLE handle = ::CreateFileW(
      to_wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, &attributes, OPEN_ALWAYS,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(last_os_error());
  }
  return File(reinterpret_cast<intptr_t>(handle));
}

// The file must exist: OPEN_EXISTING fails otherwise.
OsResult<File> File::open_append(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  ASSIGN_OR_RETURN(const HANDLE handle, open_for_write(path, OPEN_EXISTING));
  // The handle is owned before the seek, so it is closed if the seek fails.
  File file(reinterpret_cast<intptr_t>(handle));
  // The pointer is moved to the end only once; later writes continue from there.
  if (!::SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_END)) {
    return std::unexpected(last_os_error());
  }
  return file;
}

namespace {

// DELETE access lets the rename go through this handle; sharing only
// reading keeps every other writer, renamer and deleter out.
OsResult<HANDLE> open_held(const std::string& path, DWORD disposition) {
  const HANDLE handle =
      ::CreateFileW(to_wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return std::unexpected(last_os_error());
  }
  return handle;
}

}  // namespace

// The file is emptied or made, then held as open_held describes.
OsResult<File> File::create_truncate_held(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  ASSIGN_OR_RETURN(const HANDLE handle, open_held(path, CREATE_ALWAYS));
  return File(reinterpret_cast<intptr_t>(handle));
}

// The file must exist; it is opened and held, with no data removed.
OsResult<File> File::open_existing_held(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  ASSIGN_OR_RETURN(const HANDLE handle, open_held(path, OPEN_EXISTING));
  return File(reinterpret_cast<intptr_t>(handle));
}

// The rename goes through the held handle, so it renames the file this handle opened, whatever the
// old name now refers to.
OsStatus File::rename_held(const std::string& own_path, const std::string& new_path) {
  if (auto fault = mutation_fault(Mutation::kRename, own_path)) {
    return std::unexpected(*fault);
  }
  const std::wstring name = to_wide(new_path);
  // FILE_RENAME_INFO ends in a variable-length name; the buffer holds the
  // structure, the name and its terminator, suitably aligned.
  const size_t name_bytes = name.size() * sizeof(wchar_t);
  // sizeof(FILE_RENAME_INFO) already counts one wchar_t of FileName, so that slot holds the
  // terminator copied below.
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  // Placement new starts the structure's lifetime in the buffer and zeroes its fields.
  auto* info = new (buffer.data()) FILE_RENAME_INFO{};
  // An existing file at new_path makes the rename fail instead of being replaced.
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  // name_bytes plus one wchar_t copies the name together with its terminating null.
  std::memcpy(info->FileName, name.c_str(), name_bytes + sizeof(wchar_t));
  if (!::SetFileInformationByHandle(as_handle(native_.get()), FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size()))) {
    return std::unexpected(last_os_error());
  }
  return {};
}

OsStatus File::write_all(std::span<const std::byte> data) {
  // There is no path to hand to the seam, so writes are matched by kind alone.
  if (auto fault = mutation_fault(Mutation::kWrite, "")) {
    return std::unexpected(*fault);
  }
  while (!data.empty()) {
    // Each call writes at most 1 GiB, so the count always fits a DWORD; larger spans take several
    // rounds.
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(data.size(), 0x40000000));
    DWORD written = 0;
    if (!::WriteFile(as_handle(native_.get()), data.data(), wanted, &written, nullptr)) {
      return std::unexpected(last_os_error());
    }
    // A partial write moves on by only what was written, and the loop sends the rest.
    data = data.subspan(written);
  }
  return {};
}

OsStatus File::flush() {
  if (auto fault = mutation_fault(Mutation::kFlush, "")) {
    return std::unexpected(*fault);
  }
  if (!::FlushFileBuffers(as_handle(native_.get()))) {
    return std::unexpected(last_os_error());
  }
  return {};
}

// Has no Windows counterpart and does nothing; flush() is what forces the data out.
void File::start_writeback() {}

OsResult<size_t> File::read(std::span<std::byte> buffer) {
  // A single ReadFile takes at most 4 GiB; callers read in far smaller pieces.
  const DWORD wanted = static_cast<DWORD>(std::min<size_t>(buffer.size(), MAXDWORD));
  DWORD got = 0;
  if (!::ReadFile(as_handle(native_.get()), buffer.data(), wanted, &got, nullptr)) {
    return std::unexpected(last_os_error());
  }
  return static_cast<size_t>(got);
}

OsStatus File::seek(uint64_t offset) {
  // LARGE_INTEGER is signed, so an offset above INT64_MAX is refused with ERROR_NEGATIVE_SEEK. For
  // example, 2^63 would turn negative.
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (offset > static_cast<uint64_t>(INT64_MAX) ||
      !::SetFilePointerEx(as_handle(native_.get()), position, nullptr, FILE_BEGIN)) {
    return std::unexpected(offset > static_cast<uint64_t>(INT64_MAX)
                               ? os_error_from_code(ERROR_NEGATIVE_SEEK)
                               : last_os_error());
  }
  return {};
}

OsResult<uint64_t> File::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(as_handle(native_.get()), &size)) {
    return std::unexpected(last_os_error());
  }
  return static_cast<uint64_t>(size.QuadPart);
}

OsStatus File::copy_to(const std::string& to) {
  if (auto fault = mutation_fault(Mutation::kCopyFile, to)) {
    return std::unexpected(*fault);
  }
  // The target is emptied or made, with links followed. It is closed when `target` goes out of
  // scope after the copy.
  ASSIGN_OR_RETURN(const HANDLE handle, open_for_write(to, CREATE_ALWAYS));
  File target(reinterpret_cast<intptr_t>(handle));
  return copy_content_into(target);
}

}  // namespace velmo
