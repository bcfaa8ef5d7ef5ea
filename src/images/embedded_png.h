#ifndef VELMO_IMAGES_EMBEDDED_PNG_H_
#define VELMO_IMAGES_EMBEDDED_PNG_H_

#include <cstdint>
#include <span>

#include "images/icon_state.h"

namespace velmo {

// The PNG files the program carries in its read-only data, byte for byte as
// committed under src/images/png (the build checked their size and colour
// type when it embedded them).
std::span<const uint8_t> status_icon_png(IconState state);
// The same icon drawn at twice the size (36 x 36), the source for displays
// scaled above 100 %.
std::span<const uint8_t> status_icon_2x_png(IconState state);
std::span<const uint8_t> startup_emblem_png();

}  // namespace velmo

#endif  // VELMO_IMAGES_EMBEDDED_PNG_H_
