#ifndef VELMO_LAYOUT_DPI_SCALE_H_
#define VELMO_LAYOUT_DPI_SCALE_H_

#include "layout/draw_list.h"
#include "layout/rect.h"

namespace velmo {

// The layouts are designed in pixels at 96 DPI (100 % scaling); at another
// DPI every coordinate is scaled by dpi/96 here, in one place, so drawing
// and hit-testing always agree.
inline constexpr int kDesignDpi = 96;

// `value` (a design coordinate or size) at `dpi`, rounded to the nearest
// pixel, halves away from zero. Exactly `value` at 96.
constexpr int scale_to_dpi(int value, int dpi) {
  const long long scaled = static_cast<long long>(value) * dpi;
  const long long half = kDesignDpi / 2;
  return static_cast<int>(scaled >= 0 ? (scaled + half) / kDesignDpi
                                      : -((-scaled + half) / kDesignDpi));
}

// Each edge scaled on its own, never the width: two rectangles that touch
// at 96 DPI still touch, and none that were apart start to overlap.
constexpr Rect scale_rect(const Rect& rect, int dpi) {
  return Rect{scale_to_dpi(rect.left, dpi), scale_to_dpi(rect.top, dpi),
              scale_to_dpi(rect.right, dpi), scale_to_dpi(rect.bottom, dpi)};
}

// A window's size in pixels.
struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// `design` at `dpi`, edge by edge as scale_rect.
constexpr PixelSize scale_size(PixelSize design, int dpi) {
  return PixelSize{scale_to_dpi(design.width, dpi), scale_to_dpi(design.height, dpi)};
}

// Every step of `list` at `dpi`: rectangles, text sizes, corner diameters,
// image and bitmap positions, image destination sizes (from scaled edges).
// An image drawn at another size than its source asks for smooth scaling; one
// drawn larger than its source is drawn from its double-size source where
// one is carried.
// A computed bitmap keeps its pixels and is placed at its scaled position,
// its clip scaled: the layouts compute those at the size they are drawn.
DrawList scale_draw_list(DrawList list, int dpi);

}  // namespace velmo

#endif  // VELMO_LAYOUT_DPI_SCALE_H_
