/*
 * Lays out a bundle by appending to one output file in a fixed order: the installer image, the
 * main program, the startup helper, the serialized manifest, a header carrying the manifest's
 * length and SHA-256, and zero padding. BundleOutput counts the bytes it writes, so each recorded
 * offset is simply its position at the moment of writing. Each program is streamed in chunks,
 * hashed on the way and checked against the size recorded when it was opened.
 */
#include "velmo-pack/bundle_writer.h"

#include <span>
#include <utility>
#include <vector>

#include "bundle/bundle_reader.h"
#include "network/sha256_file.h"
#include "platform/sha256.h"
#include "product_files/install_manifest.h"

namespace velmo::pack {

namespace {

// An output that writes, counts and reports its failures by file name.
class BundleOutput {
 public:
  // Holds references to the file and its name, so both must outlive the output; the position
  // starts at zero, which treats the file as empty.
  BundleOutput(File& file, const std::string& path) : file_(file), path_(path) {}

  Status write(std::span<const std::byte> data) {
    if (OsStatus written = file_.write_all(data); !written) {
      return fail("cannot write '" + path_ + "': " + describe_os_error(written.error()));
    }
    // Advanced only after the whole span was written, so position() is always the output offset of
    // the next byte.
    position_ += data.size();
    return ok();
  }

  uint64_t position() const { return position_; }

 private:
  File& file_;
  const std::string& path_;
  uint64_t position_ = 0;
};

std::string read_failure(const InputFile& input, const OsError& error) {
  return "cannot read " + describe_input(input.role, input.path) + ": " + describe_os_error(error);
}

// Copies the whole input from its start to the output: its range in the
// output and its SHA-256 as the manifest records them.
Result<BundlePayload> append_file(InputFile& input, BundleOutput& out) {
  // Rewinds so the copy starts at byte 0 whatever the handle's read position is.
  if (OsStatus sought = input.file.seek(0); !sought) {
    return fail(read_failure(input, sought.error()));
  }
  OsResult<Sha256> hasher = Sha256::create();
  if (!hasher) {
    return fail(read_failure(input, hasher.error()));
  }
  // The offset is taken before copying: a payload starting at output byte 5000 with 1200 bytes
  // covers bytes 5000 to 6199.
  BundlePayload range{.offset = out.position()};
  std::vector<std::byte> buffer(kPayloadChunkBytes);
  for (;;) {
    const OsResult<size_t> count = input.file.read(buffer);
    if (!count) {
      return fail(read_failure(input, count.error()));
    }
    // A read of zero bytes marks the end of the input; a short nonzero read just continues the
    // loop.
    if (*count == 0) {
      break;
    }
    const std::span<const std::byte> piece = std::span(buffer).first(*count);
    if (OsStatus fed = hasher->update(piece); !fed) {
      return fail(read_failure(input, fed.error()));
    }
    RETURN_IF_ERROR(out.write(piece));
    range.bytes += *count;
  }
  const OsResult<Sha256Digest> digest = hasher->finish();
  if (!digest) {
    return fail(read_failure(input, digest.error()));
  }
  range.sha256 = digest_to_hex(*digest);
  return range;
}

// A file that grew or shrank since its checks would make the recorded ranges
// describe something else than what was checked.
Result<BundlePayload> append_unchanged(InputFile& input, BundleOutput& out) {
  Result<BundlePayload> range = append_file(input, out);
  // Only a successful copy is compared: an input recorded at 1000 bytes that now yields 1004 is
  // refused, while an error from append_file is passed on as it is.
  if (range && range->bytes != input.bytes) {
    return fail(describe_input(input.role, input.path) + " changed while it was being packed");
  }
  return range;
}

Status append_trailer(const BundleManifest& manifest, BundleOutput& out) {
  const std::string text = serialize_bundle_manifest(manifest);
  const std::span<const std::byte> text_bytes = std::as_bytes(std::span(text));
  const OsResult<Sha256Digest> digest = sha256_of(text_bytes);
  if (!digest) {
    return fail("cannot hash the manifest: " + describe_os_error(digest.error()));
  }
  // The header carries the manifest's length and digest and is written right after the manifest
  // text, so counting back manifest_bytes from the header reaches the manifest's start.
  const BundleHeaderBytes header = encode_bundle_header(BundleHeader{
      .manifest_bytes = text.size(),
      .manifest_sha256 = *digest,
      .format_version = kBundleFormatVersion,
      .reserved = 0,
  });
  RETURN_IF_ERROR(out.write(text_bytes));
  return out.write(header);
}

}  // namespace

uint64_t padding_after(uint64_t end) {
  // Example: end 1013 gives 1013 % 8 = 5 and 8 - 5 = 3 zero bytes; end 1016 gives (8 - 0) % 8 = 0,
  // the outer modulo turning a full 8 into none.
  return (kSignatureAlignment - end % kSignatureAlignment) % kSignatureAlignment;
}

Result<WrittenBundle> write_bundle(BundleInputs& inputs, File& out, const std::string& out_path) {
  BundleOutput output(out, out_path);
  // The image is copied like a payload, but its range and digest are not
  // recorded: the signature, not the manifest, vouches for it.
  if (Result<BundlePayload> image = append_unchanged(inputs.installer, output); !image) {
    // The image's range is dropped, but a failure still ends the write before any manifest field
    // is filled.
    return fail(image.error());
  }
  WrittenBundle written;
  written.manifest.schema_version = kBundleSchemaVersion;
  written.manifest.product = kProductName;
  written.manifest.version = inputs.version;
  // Pairs each input with the manifest field it fills, so both programs go through the same
  // copy-and-check path in this order.
  for (auto [input, range] :
       {std::pair{&inputs.main_program, &written.manifest.main_program},
        std::pair{&inputs.startup_helper, &written.manifest.startup_helper}}) {
    ASSIGN_OR_RETURN(BundlePayload copied, append_unchanged(*input, output));
    *range = std::move(copied);
  }
  // Taken after both programs, so the manifest starts exactly where the startup helper ends.
  written.manifest_offset = output.position();
  RETURN_IF_ERROR(append_trailer(written.manifest, output));
  // append_trailer writes the header last, so the current position minus the header's size is
  // where the header starts.
  written.header_offset = output.position() - kBundleHeaderBytes;
  // The padding follows the header, which makes bytes a multiple of kSignatureAlignment.
  const std::vector<std::byte> padding(padding_after(output.position()), std::byte{0});
  RETURN_IF_ERROR(output.write(padding));
  written.bytes = output.position();
  return written;
}

}  // namespace velmo::pack
