/*
 * Implements File on POSIX descriptors: opening for reading, checking, creating, appending and
 * locking, then writing, flushing, seeking, sizing, copying and renaming. Each call that changes
 * the file system first asks mutation_fault, so an injected fault returns before any system call
 * touches disk. Opens that must not land on a planted link use O_NOFOLLOW. New names use O_EXCL or
 * RENAME_NOREPLACE, so an existing entry is never replaced.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/file.h"
#include "platform/mutation_seam.h"

namespace velmo {

void File::close_native(intptr_t native) {
  ::close(static_cast<int>(native));
}

OsResult<File> File::open_for_read(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(last_os_error());
  }
  return File(fd);
}

// Here this opens without any lock, exactly as open_for_read does.
OsResult<File> File::open_for_read_locked(const std::string& path) {
  return open_for_read(path);
}

OsResult<File> File::open_for_check(const std::string& path) {
  // O_NONBLOCK: a FIFO planted under the name must not hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(last_os_error());
  }
  return File(fd);
}

OsResult<File::Facts> File::facts() const {
  struct stat info {};
  if (::fstat(static_cast<int>(native_.get()), &info) != 0) {
    return std::unexpected(last_os_error());
  }
  // plain_file is false for directories, FIFOs and devices. links counts the file's names, so 2
  // means a second hard link shares its content.
  return Facts{.plain_file = S_ISREG(info.st_mode), .links = static_cast<uint32_t>(info.st_nlink)};
}

OsResult<File> File::create_truncate(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return std::unexpected(last_os_error());
  }
  return File(fd);
}

OsResult<File> File::create_new(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  // O_NOFOLLOW with O_EXCL: a dangling link under the name fails too.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    return std::unexpected(last_os_error());
  }
  return File(fd);
}

OsResult<File> File::create_private(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  // O_EXCL with O_NOFOLLOW: an existing file or link under the name fails with EEXIST instead of
  // being reused.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return std::unexpected(last_os_error());
  }
  // The descriptor is wrapped before fchmod, so it is closed if fchmod fails.
  File file(fd);
  // The umask only ever takes bits away, but a mode set explicitly does not
  // depend on the caller's.
  if (::fchmod(fd, 0600) != 0) {
    return std::unexpected(last_os_error());
  }
  return file;
}

// flock with LOCK_NB reports a lock held elsewhere as EWOULDBLOCK, which equals EAGAIN on Linux.
bool is_held_by_another(const OsError& error) {
  return error.code == EWOULDBLOCK;
}

OsResult<File> File::hold_lock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    return std::unexpected(last_os_error());
  }
  File file(fd);
  // The lock lasts as long as this descriptor stays open. On failure the descriptor is already
  // owned by file.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return std::unexpected(last_os_error());
  }
  return file;
}

OsResult<File> File::open_append(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  // Without O_CREAT the file must already exist; O_APPEND puts every write at the end, whatever
  // seek has done.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(last_os_error());
  }
  return File(fd);
}

OsResult<File> File::create_truncate_held(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  // Opens for reading and writing. An existing plain file is emptied, and a link under the name
  // fails with ELOOP instead of being followed.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    return std::unexpected(last_os_error());
  }
  return File(fd);
}

OsResult<File> File::open_existing_held(const std::string& path) {
  if (auto fault = mutation_fault(Mutation::kCreateFile, path)) {
    return std::unexpected(*fault);
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(last_os_error());
  }
  return File(fd);
}

OsStatus File::rename_held(const std::string& own_path, const std::string& new_path) {
  if (auto fault = mutation_fault(Mutation::kRename, own_path)) {
    return std::unexpected(*fault);
  }
  // Never over an existing name, as on Windows.
  if (::renameat2(AT_FDCWD, own_path.c_str(), AT_FDCWD, new_path.c_str(), RENAME_NOREPLACE) != 0) {
    return std::unexpected(last_os_error());
  }
  return {};
}

OsStatus File::write_all(std::span<const std::byte> data) {
  // The fault check gets an empty path because this descriptor carries no name here.
  if (auto fault = mutation_fault(Mutation::kWrite, "")) {
    return std::unexpected(*fault);
  }
  while (!data.empty()) {
    const ssize_t n = ::write(static_cast<int>(native_.get()), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(last_os_error());
    }
    // A partial write, say 3000 of 8192 bytes, moves the span on by 3000, and the loop then writes
    // the remaining 5192.
    data = data.subspan(static_cast<size_t>(n));
  }
  return {};
}

OsStatus File::flush() {
  if (auto fault = mutation_fault(Mutation::kFlush, "")) {
    return std::unexpected(*fault);
  }
  // fsync returns once data and metadata have reached the device; errors from earlier writeback
  // surface here.
  if (::fsync(static_cast<int>(native_.get())) != 0) {
    return std::unexpected(last_os_error());
  }
  return {};
}

void File::start_writeback() {
#ifdef __linux__
  // Only a hint: a failure here resurfaces in flush(), which decides.
  (void)::sync_file_range(static_cast<int>(native_.get()), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

OsStatus File::seek(uint64_t offset) {
  // off_t is signed, so offsets above INT64_MAX would turn negative; they fail with EINVAL
  // instead.
  if (offset > static_cast<uint64_t>(INT64_MAX)) {
    return std::unexpected(os_error_from_code(EINVAL));
  }
  if (::lseek(static_cast<int>(native_.get()), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return std::unexpected(last_os_error());
  }
  return {};
}

OsStatus File::copy_to(const std::string& to) {
  if (auto fault = mutation_fault(Mutation::kCopyFile, to)) {
    return std::unexpected(*fault);
  }
  // A new target gets mode 0755. An existing one keeps its mode and is emptied, and a link under
  // the name fails.
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0755);
  if (fd < 0) {
    return std::unexpected(last_os_error());
  }
  File target(fd);
  return copy_content_into(target);
}

OsResult<uint64_t> File::size() const {
  struct stat info {};
  if (::fstat(static_cast<int>(native_.get()), &info) != 0) {
    return std::unexpected(last_os_error());
  }
  return static_cast<uint64_t>(info.st_size);
}

OsResult<size_t> File::read(std::span<std::byte> buffer) {
  for (;;) {
    // Returns 0 at end of file; a read interrupted by a signal is retried.
    const ssize_t n = ::read(static_cast<int>(native_.get()), buffer.data(), buffer.size());
    if (n >= 0) {
      return static_cast<size_t>(n);
    }
    if (errno != EINTR) {
      return std::unexpected(last_os_error());
    }
  }
}

}  // namespace velmo
