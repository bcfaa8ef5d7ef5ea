#ifndef VELMO_PLATFORM_CALLER_NAMED_FILE_H_
#define VELMO_PLATFORM_CALLER_NAMED_FILE_H_

#include <string>

#include "platform/file.h"
#include "platform/os_error.h"

namespace velmo {

// Creates a file at a path the caller chose (an unattended run's --log), for
// an elevated process to write. A standard user may have named that path, so
// the file is only ever made new, never opened: an existing file (or link)
// under the name, a link or junction in any folder on the way, a relative
// path, or a file that turns out to have a second name all fail with "access
// denied", and nothing that exists is written to.
OsResult<File> create_caller_named_file(const std::string& path);

}  // namespace velmo

#endif  // VELMO_PLATFORM_CALLER_NAMED_FILE_H_
