/*
 * Builds whole bundled-installer files in memory for the bundle reader tests. The file is laid out
 * in this order: a small PE image, the main program bytes, the startup helper bytes, the manifest
 * text, the encoded header, and the padding. When certificate bytes are asked for, a certificate
 * table follows, and the PE security directory is patched to point at it. BundleRecipe holds every
 * setting a test may change. build_bundle returns the file together with the manifest, header and
 * search-end offsets that a reader should report for it.
 */
#ifndef VELMO_TESTS_UNIT_BUNDLE_BUILDER_H_
#define VELMO_TESTS_UNIT_BUNDLE_BUILDER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bundle/bundle_format.h"
#include "network/sha256_file.h"
#include "platform/sha256.h"

namespace velmo::test {

using Bytes = std::vector<std::byte>;

// Copies each char into one byte, so UTF-8 text keeps its encoded bytes; no terminator is added.
inline Bytes bytes_of(std::string_view text) {
  Bytes bytes(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[i] = static_cast<std::byte>(text[i]);
  }
  return bytes;
}

// Writes `width` bytes with the lowest byte first, so 0x8664 at width 2 becomes 0x64 then 0x86.
// Nothing is bounds-checked, so `at + width` must not exceed bytes.size().
inline void put_le(Bytes& bytes, size_t at, uint64_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) {
    bytes[at + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
  }
}

// Calls .value() on the digest result, so a failed hash is not turned into an error here.
inline std::string sha256_hex(const Bytes& bytes) {
  return digest_to_hex(sha256_of(bytes).value());
}

// A small PE image: DOS header with e_lfanew at 64, "PE\0\0", a file header
// and an optional header (PE32+ unless told otherwise) with 16 data
// directories, then filler up to `image_bytes`.
struct PeShape {
  // make_pe_image switches to the PE32 field offsets only when this is 0x10B; every other value
  // uses the PE32+ offsets.
  uint16_t optional_magic = 0x20B;
  // Worked value: the PE32+ directory table starts 112 bytes into the optional header, and 16
  // entries of 8 bytes make 128, so 112 + 128 = 240.
  uint16_t optional_size = 240;  // PE32+ with 16 directories
  uint32_t directory_count = 16;
  // Written into data directory entry 4, which sits 32 bytes into the directory table, but only
  // when the declared optional header is long enough to hold it.
  uint32_t security_offset = 0;
  uint32_t security_size = 0;
  // Must be large enough for the headers written below; the default of 1024 leaves the rest as
  // 0x90 filler.
  size_t image_bytes = 1024;
};

inline Bytes make_pe_image(const PeShape& shape) {
  Bytes image(shape.image_bytes, std::byte{0x90});
  image[0] = std::byte{'M'};
  image[1] = std::byte{'Z'};
  // The PE signature is always placed at 64, and e_lfanew at 60 is set to match; build_bundle
  // relies on this fixed position.
  const size_t pe = 64;
  put_le(image, 60, pe, 4);
  image[pe] = std::byte{'P'};
  image[pe + 1] = std::byte{'E'};
  image[pe + 2] = std::byte{0};
  image[pe + 3] = std::byte{0};
  put_le(image, pe + 4, 0x8664, 2);  // machine
  put_le(image, pe + 20, shape.optional_size, 2);
  const size_t optional = pe + 24;
  put_le(image, optional, shape.optional_magic, 2);
  const bool pe32 = shape.optional_magic == 0x10B;
  // The directory count sits 92 bytes into a PE32 optional header and 108 into a PE32+ one; the
  // table itself follows 4 bytes later.
  const size_t count_at = optional + (pe32 ? 92 : 108);
  const size_t directories = optional + (pe32 ? 96 : 112);
  // Zeroes the declared optional header after the magic, stopping at the end of the image if
  // optional_size runs past it.
  for (size_t i = optional + 2; i < optional + shape.optional_size && i < image.size(); ++i) {
    image[i] = std::byte{0};
  }
  // The count is written only when all 4 of its bytes fit in the declared size, so a short
  // optional header leaves it zero.
  if (count_at + 4 <= optional + shape.optional_size) {
    put_le(image, count_at, shape.directory_count, 4);
  }
  // The security entry is written only when the directory table holds at least 5 entries' worth of
  // bytes. For PE32+ this needs 112 + 40 = 152 bytes, so an optional_size of 151 writes nothing
  // here.
  if (directories + 40 <= optional + shape.optional_size) {
    put_le(image, directories + 32, shape.security_offset, 4);
    put_le(image, directories + 36, shape.security_size, 4);
  }
  return image;
}

// Everything about a bundled installer a test may want to get wrong.
struct BundleRecipe {
  PeShape pe;
  Bytes main_program = bytes_of("MZ main program bytes");
  Bytes startup_helper = bytes_of("MZ startup helper");
  std::string version = "1.10.0";
  uint32_t schema_version = 1;
  std::string product = "VelmoQen工作台";
  // Replaces the generated manifest text when set.
  std::optional<std::string> manifest_text;
  // Applied to the generated manifest before it is written.
  std::optional<BundleManifest> manifest_override;
  // When set, the header claims this manifest length instead of the real one; the digest is still
  // taken over the real manifest bytes.
  std::optional<uint64_t> header_length;
  // Flips the first byte of the stored digest so the header no longer matches the manifest.
  bool corrupt_manifest_digest = false;
  uint32_t format_version = 1;
  uint32_t reserved = 0;
  // Number of pad_byte bytes written after the header; they count toward search_end.
  size_t pad = 0;
  std::byte pad_byte{0};
  // A stand-in certificate table after the padding; the security directory
  // then points at it.
  size_t certificate_bytes = 0;
};

// Where build_bundle actually put things; a successful read must report the same manifest and the
// same three offsets.
struct BuiltBundle {
  Bytes file;
  BundleManifest manifest;
  uint64_t manifest_offset = 0;
  uint64_t header_offset = 0;
  // File size after the header and padding, before any certificate table.
  uint64_t search_end = 0;
};

// Worked example: with a 1024-byte image and the 21-byte default main program, the main range is
// 1024..1045 and the helper range starts at 1045, right where the main program ends.
inline BundleManifest default_manifest(const BundleRecipe& recipe, uint64_t main_offset) {
  BundleManifest manifest;
  manifest.schema_version = recipe.schema_version;
  manifest.product = recipe.product;
  manifest.version = recipe.version;
  manifest.main_program = {main_offset, recipe.main_program.size(),
                           sha256_hex(recipe.main_program)};
  manifest.startup_helper = {main_offset + recipe.main_program.size(), recipe.startup_helper.size(),
                             sha256_hex(recipe.startup_helper)};
  return manifest;
}

// Offsets are recorded as each piece is appended, so every offset equals the file size at the
// moment that piece starts.
inline BuiltBundle build_bundle(const BundleRecipe& recipe) {
  BuiltBundle built;
  Bytes& file = built.file;
  file = make_pe_image(recipe.pe);
  const uint64_t main_offset = file.size();
  file.insert(file.end(), recipe.main_program.begin(), recipe.main_program.end());
  file.insert(file.end(), recipe.startup_helper.begin(), recipe.startup_helper.end());
  // An override replaces the generated manifest completely. The returned manifest is then what the
  // reader is expected to parse, even if its ranges no longer fit the file.
  built.manifest = recipe.manifest_override.value_or(default_manifest(recipe, main_offset));
  // manifest_text changes only the bytes written; built.manifest still holds the structured
  // manifest, which matters only for cases that expect acceptance.
  const std::string text = recipe.manifest_text.value_or(serialize_bundle_manifest(built.manifest));
  built.manifest_offset = file.size();
  const Bytes manifest_bytes = bytes_of(text);
  file.insert(file.end(), manifest_bytes.begin(), manifest_bytes.end());
  built.header_offset = file.size();

  BundleHeader header;
  // The default is the real manifest length, which keeps header and manifest consistent unless a
  // test overrides it.
  header.manifest_bytes = recipe.header_length.value_or(manifest_bytes.size());
  header.manifest_sha256 = sha256_of(manifest_bytes).value();
  if (recipe.corrupt_manifest_digest) {
    header.manifest_sha256[0] ^= 0xFF;
  }
  header.format_version = recipe.format_version;
  header.reserved = recipe.reserved;
  const BundleHeaderBytes header_bytes = encode_bundle_header(header);
  file.insert(file.end(), header_bytes.begin(), header_bytes.end());
  // Inserts `pad` copies of pad_byte; with pad 0 this adds nothing.
  file.insert(file.end(), recipe.pad, recipe.pad_byte);
  built.search_end = file.size();
  if (recipe.certificate_bytes > 0) {
    file.insert(file.end(), recipe.certificate_bytes, std::byte{0x30});
    // Reuses the fixed PE offset 64 from make_pe_image and ignores optional_size, so the security
    // entry is always patched here.
    const size_t optional = 64 + 24;
    const bool pe32 = recipe.pe.optional_magic == 0x10B;
    const size_t directories = optional + (pe32 ? 96 : 112);
    // The certificate table starts right at search_end, so the security directory's offset marks
    // where the padding ends.
    put_le(file, directories + 32, built.search_end, 4);
    put_le(file, directories + 36, recipe.certificate_bytes, 4);
  }
  return built;
}

}  // namespace velmo::test

#endif  // VELMO_TESTS_UNIT_BUNDLE_BUILDER_H_
