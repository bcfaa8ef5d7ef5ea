#include "network/sha256_file.h"

#include <algorithm>

#include "network/background_hasher.h"
#include "platform/ascii.h"
#include "platform/file.h"

namespace velmo {

namespace {

constexpr std::string_view kReadFailed = "读取校验文件失败";

}  // namespace

std::string digest_to_hex(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const uint8_t byte : digest) {
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0x0F]);
  }
  return hex;
}

bool digests_equal(std::string_view a, std::string_view b) {
  return equal_ignoring_ascii_case(a, b);
}

bool is_sha256_text(std::string_view text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), is_hex_digit);
}

// Reading and hashing overlap: the next piece is read, straight into the
// hasher's memory, while the last one is hashed on a second thread, so a
// large file costs about its hashing time.
Status feed_rest_of_file(File& file, BackgroundHasher& hasher) {
  for (;;) {
    const std::span<std::byte> room = hasher.room();
    ASSIGN_OR_RETURN(
        auto got,
        with_phrase(file.read(room.first(std::min(room.size(), kHashReadBytes))), kReadFailed));
    if (got == 0) {
      return ok();
    }
    hasher.commit(got);
  }
}

Result<std::string> hash_open_file(File& file) {
  BackgroundHasher hasher;
  RETURN_IF_ERROR(feed_rest_of_file(file, hasher));
  ASSIGN_OR_RETURN(auto digest, with_phrase(hasher.finish(), kReadFailed));
  return digest_to_hex(digest);
}

Result<std::string> sha256_file(const std::string& path) {
  ASSIGN_OR_RETURN(auto file, with_phrase(File::open_for_read(path), kReadFailed));
  return hash_open_file(file);
}

Result<std::string> hash_file_checked(const std::string& path) {
  ASSIGN_OR_RETURN(auto file, with_phrase(File::open_for_read(path), "打开校验文件失败"));
  return hash_open_file(file);
}

}  // namespace velmo
