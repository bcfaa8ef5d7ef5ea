/*
 * File members both backends share: the chunked whole-file copy and the handle's open state.
 */
#include <cstddef>
#include <span>
#include <vector>

#include "platform/file.h"

namespace velmo {

namespace {

// Bounds memory whatever the file size.
constexpr size_t kCopyBufferBytes = 1048576;

}  // namespace

OsStatus File::copy_content_into(File& target) {
  // Starts from byte 0 whatever was read before, so the copy is always the whole file.
  RETURN_IF_ERROR(seek(0));
  std::vector<std::byte> buffer(kCopyBufferBytes);
  for (;;) {
    ASSIGN_OR_RETURN(const size_t n, read(buffer));
    if (n == 0) {
      return {};
    }
    RETURN_IF_ERROR(target.write_all(std::span(buffer).first(n)));
  }
}

bool File::is_open() const {
  return native_.is_valid();
}

void File::close() {
  native_.reset();
}

}  // namespace velmo
