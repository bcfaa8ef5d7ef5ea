/*
 * Finds and proves the update trailer that a release appends to the installer.
 * read_verified_bundle chains the steps: find_signature_offset reads the DOS and PE headers to get
 * E; find_bundle_header searches back from E for the magic across 0 to 7 zero bytes to get H;
 * read_manifest checks the header, hashes the L manifest bytes, parses them and matches product,
 * schema and version, which yields M; both payloads are then checked against M as their limit.
 * Every read goes through read_exact_at over a BundleSource, and each failure returns one of the
 * fixed messages.
 */
#include "bundle/bundle_reader.h"

#include <algorithm>
#include <array>

#include "network/background_hasher.h"
#include "network/sha256_file.h"
#include "platform/sha256.h"
#include "product_files/install_manifest.h"

namespace velmo {

namespace {

constexpr char kNotAProgram[] = "更新数据包不是有效的 Windows 程序。";
constexpr char kNoMz[] = "更新数据包缺少 Windows 程序标识。";
constexpr char kBadPeSignature[] = "更新数据包 PE 标识无效。";
constexpr char kBadOptionalHeader[] = "更新数据包可选头无效。";
constexpr char kUnsupportedPe[] = "更新数据包 PE 类型不受支持。";
constexpr char kBadSignatureRange[] = "更新数据包签名范围无效。";
constexpr char kNoBundle[] = "安装包不包含固定助手更新清单；请使用完整安装方式升级一次。";
constexpr char kBadHeader[] = "安装包中的固定助手更新清单无效。";
constexpr char kManifestDigest[] = "安装包中的固定助手更新清单校验失败。";
constexpr char kManifestFormat[] = "安装包中的固定助手更新清单格式无效。";
constexpr char kManifestTarget[] = "安装包中的固定助手更新清单与目标版本不一致。";

constexpr uint64_t kMinProgramBytes = 128;
constexpr uint64_t kDosHeaderBytes = 64;
// Offset in the DOS header of the 32-bit file offset of the PE signature.
constexpr uint64_t kLfanewOffset = 60;
constexpr size_t kPeHeaderBytes = 24;  // signature and file header
// SizeOfOptionalHeader sits 16 bytes into the COFF file header, which starts after the 4-byte PE
// signature.
constexpr size_t kOptionalHeaderSizeOffset = 20;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
// The certificate table is data directory 4; each entry is a 32-bit offset followed by a 32-bit
// size.
constexpr uint32_t kSecurityDirectoryIndex = 4;
constexpr size_t kDirectoryEntryBytes = 8;

uint16_t le16(const std::vector<std::byte>& bytes, size_t at) {
  // No bounds check: callers must keep at + 1 (at + 3 for le32) inside the vector.
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

uint32_t le32(const std::vector<std::byte>& bytes, size_t at) {
  return static_cast<uint32_t>(le16(bytes, at)) |
         (static_cast<uint32_t>(le16(bytes, at + 2)) << 16);
}

bool all_zero(const std::vector<std::byte>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

std::string payload_message(std::string_view before,
                            std::string_view label,
                            std::string_view after) {
  return std::string(before) + std::string(label) + std::string(after);
}

struct DirectoryLayout {
  size_t count_offset;
  size_t directories_offset;
};

std::optional<DirectoryLayout> layout_for(uint16_t magic) {
  if (magic == kPe32Magic) {
    // Offsets of the data-directory count and the first directory entry in a PE32 optional header;
    // PE32+ has both 16 bytes later.
    return DirectoryLayout{92, 96};
  }
  if (magic == kPe32PlusMagic) {
    return DirectoryLayout{108, 112};
  }
  return std::nullopt;
}

// The security directory from the optional header: E, or the message.
Result<uint64_t> search_end_from(const std::vector<std::byte>& optional_header,
                                 uint64_t file_size) {
  const std::optional<DirectoryLayout> layout = layout_for(le16(optional_header, 0));
  if (!layout) {
    return fail(kUnsupportedPe);
  }
  // For PE32, this is 96 + 4 * 8 = 128, so the entry covers bytes 128 to 135.
  const size_t security =
      layout->directories_offset + kSecurityDirectoryIndex * kDirectoryEntryBytes;
  // The size test runs first, so the le32 at count_offset (below security) only reads inside the
  // vector. A header too short for entry 4, or one that declares at most 4 directories, counts as
  // unsigned, and E is the file size.
  if (optional_header.size() < security + kDirectoryEntryBytes ||
      le32(optional_header, layout->count_offset) <= kSecurityDirectoryIndex) {
    return file_size;
  }
  const uint64_t offset = le32(optional_header, security);
  const uint64_t size = le32(optional_header, security + 4);
  // A zero entry means no certificate table.
  if (offset == 0 && size == 0) {
    return file_size;
  }
  // Both are 32-bit, so the sum cannot overflow 64 bits.
  if (offset != 0 && size != 0 && offset + size <= file_size) {
    return offset;
  }
  return fail(kBadSignatureRange);
}

// Header, then the manifest it describes: (M, manifest), or the message.
Result<std::pair<uint64_t, BundleManifest>> read_manifest(
    BundleSource& source,
    uint64_t header_offset,
    std::optional<std::string_view> target_version) {
  ASSIGN_OR_RETURN(std::vector<std::byte> raw,
                   read_exact_at(source, header_offset, kBundleHeaderBytes));
  const std::optional<BundleHeader> header = decode_bundle_header(
      std::span<const std::byte, kBundleHeaderBytes>(raw.data(), kBundleHeaderBytes));
  // L must be 1 to 65536 and no larger than H, so M = H - L cannot underflow. For example, H =
  // 1000 and L = 200 give M = 800. The format version must be 1 and the reserved field 0.
  if (!header || header->manifest_bytes < 1 || header->manifest_bytes > kMaxBundleManifestBytes ||
      header->manifest_bytes > header_offset || header->format_version != kBundleFormatVersion ||
      header->reserved != 0) {
    return fail(kBadHeader);
  }
  const uint64_t manifest_offset = header_offset - header->manifest_bytes;
  // The cast cannot truncate, since L is at most 65536.
  Result<std::vector<std::byte>> text =
      read_exact_at(source, manifest_offset, static_cast<size_t>(header->manifest_bytes));
  if (!text) {
    return fail(text.error());
  }
  const OsResult<Sha256Digest> digest = sha256_of(*text);
  // The digest is checked before parsing, so the JSON parser only sees bytes that match the
  // header's hash.
  if (!digest || *digest != header->manifest_sha256) {
    return fail(kManifestDigest);
  }
  std::optional<BundleManifest> manifest = parse_bundle_manifest(
      std::string_view(reinterpret_cast<const char*>(text->data()), text->size()));
  if (!manifest) {
    return fail(kManifestFormat);
  }
  // With no target version, any version is accepted; schema and product must always match.
  if (manifest->schema_version != kBundleSchemaVersion || manifest->product != kProductName ||
      (target_version && manifest->version != *target_version)) {
    return fail(kManifestTarget);
  }
  return std::pair{manifest_offset, std::move(*manifest)};
}

}  // namespace

Result<std::vector<std::byte>> read_exact_at(BundleSource& source, uint64_t offset, size_t length) {
  RETURN_IF_ERROR(with_phrase(source.seek(offset), "定位更新数据失败"));
  std::vector<std::byte> bytes(length);
  size_t filled = 0;
  // Short reads are allowed and continue from filled. A zero count means the data ended, and it
  // fails instead of looping forever.
  while (filled < length) {
    ASSIGN_OR_RETURN(const size_t count, with_phrase(source.read(std::span(bytes).subspan(filled)),
                                                     "读取更新数据失败"));
    if (count == 0) {
      return fail(phrase_with_error("读取更新数据失败", unexpected_end_of_file()));
    }
    filled += count;
  }
  return bytes;
}

Result<uint64_t> find_signature_offset(BundleSource& source, uint64_t file_size) {
  if (file_size < kMinProgramBytes) {
    return fail(kNotAProgram);
  }
  ASSIGN_OR_RETURN(std::vector<std::byte> dos, read_exact_at(source, 0, kDosHeaderBytes));
  if ((dos)[0] != std::byte{'M'} || (dos)[1] != std::byte{'Z'}) {
    return fail(kNoMz);
  }
  // A PE offset beyond the file shows up as a read failure from read_exact_at.
  const uint64_t pe_offset = le32(dos, kLfanewOffset);
  ASSIGN_OR_RETURN(std::vector<std::byte> pe, read_exact_at(source, pe_offset, kPeHeaderBytes));
  const std::array<std::byte, 4> signature = {std::byte{'P'}, std::byte{'E'}, std::byte{0},
                                              std::byte{0}};
  if (!std::equal(signature.begin(), signature.end(), pe.begin())) {
    return fail(kBadPeSignature);
  }
  const uint16_t optional_size = le16(pe, kOptionalHeaderSizeOffset);
  // search_end_from needs at least the 2-byte optional-header magic.
  if (optional_size < 2) {
    return fail(kBadOptionalHeader);
  }
  Result<std::vector<std::byte>> optional_header =
      read_exact_at(source, pe_offset + kPeHeaderBytes, optional_size);
  if (!optional_header) {
    return fail(optional_header.error());
  }
  return search_end_from(*optional_header, file_size);
}

Result<uint64_t> find_bundle_header(BundleSource& source, uint64_t search_end) {
  // Tries pad 0 to 7 with candidate = E - pad - 64. For example, E = 10000 and pad 3 give 9933,
  // and bytes 9997 to 9999 must be zero. The smallest pad whose magic and zero padding both hold
  // wins; a magic with nonzero padding moves on to the next pad.
  for (uint64_t pad = 0; pad <= kMaxBundlePadding; ++pad) {
    // Skips candidates that would start before offset 0.
    if (search_end < pad + kBundleHeaderBytes) {
      continue;
    }
    const uint64_t candidate = search_end - pad - kBundleHeaderBytes;
    ASSIGN_OR_RETURN(std::vector<std::byte> header,
                     read_exact_at(source, candidate, kBundleHeaderBytes));
    if (!has_bundle_magic(
            std::span<const std::byte, kBundleHeaderBytes>(header.data(), kBundleHeaderBytes))) {
      continue;
    }
    if (pad == 0) {
      return candidate;
    }
    ASSIGN_OR_RETURN(std::vector<std::byte> padding, read_exact_at(source, search_end - pad, pad));
    if (all_zero(padding)) {
      return candidate;
    }
  }
  return fail(kNoBundle);
}

Status check_payload_description(const BundlePayload& payload,
                                 std::string_view label,
                                 uint64_t limit) {
  // A zero length is refused, which also guarantees verify_bundle_payload a non-empty buffer.
  if (payload.bytes == 0 || !is_sha256_text(payload.sha256)) {
    return fail(payload_message("更新清单中的", label, "信息无效。"));
  }
  // Written as a subtraction so the test itself cannot wrap; offset + bytes is safe only after it
  // passes.
  if (payload.offset > UINT64_MAX - payload.bytes) {
    return fail(payload_message("更新清单中的", label, "范围溢出。"));
  }
  // The range must end at or before the limit. For example, offset 100 with 700 bytes passes a
  // limit of 800, and 701 bytes fail.
  if (payload.offset + payload.bytes > limit) {
    return fail(payload_message("更新清单中的", label, "超出可信安装包范围。"));
  }
  return ok();
}

Status verify_bundle_payload(BundleSource& source,
                             const BundlePayload& payload,
                             std::string_view label,
                             uint64_t limit) {
  RETURN_IF_ERROR(check_payload_description(payload, label, limit));
  RETURN_IF_ERROR(with_phrase(source.seek(payload.offset), "定位更新载荷失败"));
  BackgroundHasher hasher;
  // The buffer is at most one chunk and no bigger than the payload, so a small payload does not
  // allocate the full 1 MiB.
  std::vector<std::byte> buffer(
      static_cast<size_t>(std::min<uint64_t>(payload.bytes, kPayloadChunkBytes)));
  uint64_t remaining = payload.bytes;
  while (remaining > 0) {
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(remaining, buffer.size()));
    ASSIGN_OR_RETURN(const size_t count,
                     with_phrase(source.read(std::span(buffer).first(wanted)), "读取更新载荷失败"));
    // Data ending before the range is filled is a read failure, not a digest mismatch.
    if (count == 0) {
      return fail(phrase_with_error("读取更新载荷失败", unexpected_end_of_file()));
    }
    hasher.feed(std::span(buffer).first(count));
    remaining -= count;
  }
  const OsResult<Sha256Digest> digest = hasher.finish();
  // A hashing failure and a digest mismatch give the same message.
  if (!digest || !digests_equal(digest_to_hex(*digest), payload.sha256)) {
    return fail(payload_message("安装包中的", label, "校验失败。"));
  }
  return ok();
}

Result<VerifiedBundle> read_verified_bundle(BundleSource& source,
                                            uint64_t file_size,
                                            std::optional<std::string_view> target_version,
                                            MainProgramProof main_program) {
  VerifiedBundle bundle;
  // Each step's result bounds the next: E limits the header search, H gives M, and M limits both
  // payload ranges.
  ASSIGN_OR_RETURN(uint64_t search_end, find_signature_offset(source, file_size));
  bundle.search_end = search_end;
  ASSIGN_OR_RETURN(uint64_t header_offset, find_bundle_header(source, bundle.search_end));
  bundle.header_offset = header_offset;
  ASSIGN_OR_RETURN(auto manifest, read_manifest(source, bundle.header_offset, target_version));
  bundle.manifest_offset = manifest.first;
  bundle.manifest = std::move(manifest.second);
  // With kWhileCopying, only the main program's description is checked here; the startup helper is
  // always hashed.
  const Status main_checked =
      main_program == MainProgramProof::kHashHere
          ? verify_bundle_payload(source, bundle.manifest.main_program, kMainProgramLabel,
                                  bundle.manifest_offset)
          : check_payload_description(bundle.manifest.main_program, kMainProgramLabel,
                                      bundle.manifest_offset);
  if (!main_checked) {
    return fail(main_checked.error());
  }
  RETURN_IF_ERROR(verify_bundle_payload(source, bundle.manifest.startup_helper, kStartupHelperLabel,
                                        bundle.manifest_offset));
  return bundle;
}

}  // namespace velmo
