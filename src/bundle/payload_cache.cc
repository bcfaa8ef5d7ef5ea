#include "bundle/payload_cache.h"

#include <algorithm>
#include <array>

#include "bundle/bundle_reader.h"
#include "bundle/plain_file_checks.h"
#include "network/background_hasher.h"
#include "network/sha256_file.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/path_attributes.h"
#include "platform/secure_directory.h"
#include "platform/sha256.h"
#include "platform/windows_path.h"

namespace velmo {

namespace {

std::string labelled(std::string_view before, std::string_view label, std::string_view after) {
  return std::string(before) + std::string(label) + std::string(after);
}

// Whether an existing cache file already is the payload. A failure to check
// or hash it ends the operation.
Result<bool> cache_matches(const std::string& cache_path,
                           const BundlePayload& payload,
                           std::string_view label) {
  RETURN_IF_ERROR(check_plain_file(cache_path, label));
  // A copy another account could have changed is made again, not reused;
  // one that may be is measured and hashed through the handle it was
  // judged by.
  OsResult<File> file = open_trusted_file(cache_path);
  if (!file) {
    return false;
  }
  const OsResult<uint64_t> size = file->size();
  if (!size || *size != payload.bytes) {
    return false;
  }
  ASSIGN_OR_RETURN(const std::string digest, hash_open_file(*file));
  return digests_equal(digest, payload.sha256);
}

Status prepare_cache_directory(const std::string& cache_path, std::string_view label) {
  const std::optional<std::string> directory = parent_path(cache_path);
  if (!directory) {
    return fail(labelled("", label, "缓存目录无效。"));
  }
  RETURN_IF_ERROR(
      with_phrase(create_directories(*directory), labelled("创建", label, "缓存目录失败")));
  ASSIGN_OR_RETURN(
      const PathAttributes attributes,
      with_phrase(read_path_attributes(*directory), labelled("检查", label, "缓存目录失败")));
  if (!is_plain_directory(attributes)) {
    return fail(labelled("", label, "缓存目录不是普通目录，已停止更新。"));
  }
  // The cached program is copied into the install directory and run from
  // there: its folder must be one only administrators change. One made or
  // loosened by another account is repaired, or set aside and made anew.
  RETURN_IF_ERROR(
      with_phrase(secure_directory(*directory), labelled("创建", label, "缓存目录失败")));
  return ok();
}

// How often the copy asks for its bytes to go to the disk already, so that
// the flush at the end has little left to wait for.
constexpr uint64_t kWritebackBytes = 8 * 1048576;

// What the copy saw: the first two bytes and the digest of everything.
struct CopiedPayload {
  std::array<std::byte, 2> head{};
  std::string sha256;
};

Result<CopiedPayload> copy_payload(BundleSource& source,
                                   const BundlePayload& payload,
                                   std::string_view label,
                                   File& part) {
  RETURN_IF_ERROR(with_phrase(source.seek(payload.offset), labelled("定位", label, "失败")));
  const std::string read_phrase = labelled("读取", label, "失败");
  const std::string write_phrase = labelled("写入", label, "缓存失败");
  // Each piece is read into the hasher's memory, written from there, and
  // hashed on a second thread while the next one is read and written.
  BackgroundHasher hasher;
  CopiedPayload copied;
  uint64_t done = 0;
  while (done < payload.bytes) {
    const std::span<std::byte> room = hasher.room();
    const size_t wanted = static_cast<size_t>(
        std::min<uint64_t>({payload.bytes - done, room.size(), kPayloadChunkBytes}));
    ASSIGN_OR_RETURN(const size_t count, with_phrase(source.read(room.first(wanted)), read_phrase));
    if (count == 0) {
      return fail(phrase_with_error(read_phrase, unexpected_end_of_file()));
    }
    const auto piece = room.first(count);
    for (size_t i = 0; i < piece.size() && done + i < copied.head.size(); ++i) {
      copied.head[done + i] = piece[i];
    }
    RETURN_IF_ERROR(with_phrase(part.write_all(piece), write_phrase));
    hasher.commit(count);
    done += count;
    if (done % kWritebackBytes < count) {
      part.start_writeback();
    }
  }
  ASSIGN_OR_RETURN(const Sha256Digest digest, with_phrase(hasher.finish(), read_phrase));
  copied.sha256 = digest_to_hex(digest);
  return copied;
}

// Writes the part file; it is deleted again on any failure, since a
// half-copied program is of no use to the next run either.
Result<CopiedPayload> write_part_file(BundleSource& source,
                                      const BundlePayload& payload,
                                      std::string_view label,
                                      const std::string& part_path) {
  ASSIGN_OR_RETURN(File part,
                   with_phrase(File::create_new(part_path), labelled("创建", label, "缓存失败")));
  Result<CopiedPayload> copied = copy_payload(source, payload, label, part);
  if (copied) {
    if (auto flushed = part.flush(); !flushed) {
      copied = fail(phrase_with_error(labelled("保存", label, "缓存失败"), flushed.error()));
    }
  }
  part.close();
  if (!copied) {
    (void)remove_file(part_path);
  }
  return copied;
}

}  // namespace

std::string cache_part_path(const std::string& cache_path) {
  return cache_path + ".part";
}

namespace {

Result<CacheFill> fill_cache(BundleSource& source,
                             const BundlePayload& payload,
                             std::string_view label,
                             const std::string& cache_path) {
  const bool cache_exists = read_path_attributes(cache_path).has_value();
  if (cache_exists) {
    ASSIGN_OR_RETURN(const bool matches, cache_matches(cache_path, payload, label));
    if (matches) {
      return CacheFill::kReused;
    }
  }
  RETURN_IF_ERROR(prepare_cache_directory(cache_path, label));
  const std::string part_path = cache_part_path(cache_path);
  RETURN_IF_ERROR(remove_plain_file_if_present(part_path, labelled("未完成的", label, "缓存")));
  ASSIGN_OR_RETURN(const CopiedPayload copied, write_part_file(source, payload, label, part_path));
  // The copy is the payload's only proof: a wrong digest is the
  // installer's fault, not the copy's.
  if (!digests_equal(copied.sha256, payload.sha256)) {
    (void)remove_file(part_path);
    return fail(labelled("安装包中的", label, "校验失败。"));
  }
  const bool is_program = copied.head[0] == std::byte{'M'} && copied.head[1] == std::byte{'Z'};
  if (!is_program) {
    (void)remove_file(part_path);
    return fail(labelled("写入后的", label, "校验失败。"));
  }
  if (cache_exists) {
    RETURN_IF_ERROR(remove_plain_file_if_present(cache_path, labelled("旧", label, "缓存")));
  }
  RETURN_IF_ERROR(
      with_phrase(rename_path(part_path, cache_path), labelled("完成", label, "缓存失败")));
  return CacheFill::kCopied;
}

}  // namespace

Status extract_payload_to_cache(BundleSource& source,
                                const BundlePayload& payload,
                                std::string_view label,
                                const std::string& cache_path,
                                CacheFill* fill) {
  ASSIGN_OR_RETURN(const CacheFill filled, fill_cache(source, payload, label, cache_path));
  if (fill != nullptr) {
    *fill = filled;
  }
  return ok();
}

}  // namespace velmo
