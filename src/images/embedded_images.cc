/*
 * Decodes each carried PNG on first request and keeps the result for the process. Each image has
 * its own ImageCell, a once_flag paired with the decoded image. The 1x and 2x icons keep separate
 * static IconCells, so one state at two sizes never shares a cell. A decode failure prints the
 * decoder's message and aborts, so a caller that returns always holds a filled image.
 */
#include "images/embedded_images.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "images/embedded_png.h"
#include "images/image_decoding.h"

namespace velmo {
namespace {

// One image's process-wide slot: written once under the flag, read only
// afterwards.
struct ImageCell {
  std::once_flag once;
  std::optional<DecodedImage> image;
};

using Decoder = Result<DecodedImage> (*)(std::span<const uint8_t>);

[[noreturn]] void stop_for_broken_image(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::abort();
}

const DecodedImage& decode_once(ImageCell& cell, std::span<const uint8_t> png, Decoder decode) {
  // call_once makes concurrent first callers wait for the single decode, so image is set before
  // any of them reads it.
  std::call_once(cell.once, [&] {
    Result<DecodedImage> decoded = decode(png);
    if (!decoded) {
      stop_for_broken_image(decoded.error());
    }
    cell.image = std::move(*decoded);
  });
  // Safe to dereference: the lambda either filled image or aborted the process.
  return *cell.image;
}

// Three cells a size: one per row state.
struct IconCells {
  ImageCell ok;
  ImageCell pending;
  ImageCell missing;
};

ImageCell& status_icon_cell(IconCells& cells, IconState state) {
  switch (state) {
    case IconState::kOk:
      return cells.ok;
    case IconState::kPending:
      return cells.pending;
    case IconState::kMissing:
      return cells.missing;
  }
  // Only an IconState outside its enumerators lands in the missing cell.
  return cells.missing;
}

}  // namespace

const DecodedImage& status_icon(IconState state) {
  static IconCells cells;
  return decode_once(status_icon_cell(cells, state), status_icon_png(state), decode_status_icon);
}

const DecodedImage& status_icon_2x(IconState state) {
  static IconCells cells;
  return decode_once(status_icon_cell(cells, state), status_icon_2x_png(state), decode_status_icon);
}

const DecodedImage& startup_emblem() {
  static ImageCell cell;
  return decode_once(cell, startup_emblem_png(), decode_startup_emblem);
}

}  // namespace velmo
