/*
 * Exposes the PNG bytes linked into the program as spans: one for each icon state at each of the
 * two sizes, plus one for the startup emblem. Each image comes as a begin and end symbol pair, and
 * between turns a pair into a span whose length is the distance between them. The functions only
 * locate bytes; decoding and checking are left to image_decoding through the once-cells of
 * embedded_images.
 */
#include "images/embedded_png.h"

// Defined by the generated assembly file that .incbin's the images
// (cmake/EmbeddedImages.cmake).
extern "C" const uint8_t velmo_status_icon_ok_begin[];
// Each _end symbol marks the byte just past its image, so end minus begin is that file's size.
extern "C" const uint8_t velmo_status_icon_ok_end[];
extern "C" const uint8_t velmo_status_icon_pending_begin[];
extern "C" const uint8_t velmo_status_icon_pending_end[];
extern "C" const uint8_t velmo_status_icon_missing_begin[];
extern "C" const uint8_t velmo_status_icon_missing_end[];
extern "C" const uint8_t velmo_status_icon_ok_2x_begin[];
extern "C" const uint8_t velmo_status_icon_ok_2x_end[];
extern "C" const uint8_t velmo_status_icon_pending_2x_begin[];
extern "C" const uint8_t velmo_status_icon_pending_2x_end[];
extern "C" const uint8_t velmo_status_icon_missing_2x_begin[];
extern "C" const uint8_t velmo_status_icon_missing_2x_end[];
extern "C" const uint8_t velmo_startup_emblem_begin[];
extern "C" const uint8_t velmo_startup_emblem_end[];

namespace velmo {
namespace {

// The span points straight into read-only data and copies nothing, so it stays valid for the whole
// process.
std::span<const uint8_t> between(const uint8_t* begin, const uint8_t* end) {
  return std::span<const uint8_t>(begin, static_cast<size_t>(end - begin));
}

}  // namespace

std::span<const uint8_t> status_icon_png(IconState state) {
  switch (state) {
    case IconState::kOk:
      return between(velmo_status_icon_ok_begin, velmo_status_icon_ok_end);
    case IconState::kPending:
      return between(velmo_status_icon_pending_begin, velmo_status_icon_pending_end);
    case IconState::kMissing:
      return between(velmo_status_icon_missing_begin, velmo_status_icon_missing_end);
  }
  // Only an IconState outside its enumerators reaches this line; it gets the missing icon, the
  // same fallback that the cell and view lookups use.
  return between(velmo_status_icon_missing_begin, velmo_status_icon_missing_end);
}

std::span<const uint8_t> status_icon_2x_png(IconState state) {
  switch (state) {
    case IconState::kOk:
      return between(velmo_status_icon_ok_2x_begin, velmo_status_icon_ok_2x_end);
    case IconState::kPending:
      return between(velmo_status_icon_pending_2x_begin, velmo_status_icon_pending_2x_end);
    case IconState::kMissing:
      return between(velmo_status_icon_missing_2x_begin, velmo_status_icon_missing_2x_end);
  }
  // The same fallback for the 2x set: the double-size missing icon, never a 1x one.
  return between(velmo_status_icon_missing_2x_begin, velmo_status_icon_missing_2x_end);
}

// The emblem has a single version, so it takes no state and needs no fallback.
std::span<const uint8_t> startup_emblem_png() {
  return between(velmo_startup_emblem_begin, velmo_startup_emblem_end);
}

}  // namespace velmo
