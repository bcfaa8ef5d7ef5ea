/*
 * Chooses the DPI and the screen rectangle a window opens at, clamping each axis into the
 * monitor's work area.
 */
#include "layout/window_placement.h"

#include <algorithm>

namespace velmo {

namespace {

// One axis: `start` moved into [area_start, area_end - size], or area_start
// where the window is the larger.
int kept_coordinate(int area_start, int area_end, int start, int size) {
  // Example: with an area of 0..1920, size 800 and start 1500, min(1500, 1120) gives 1120. Size
  // 2000 makes area_end - size negative, so max returns area_start, 0.
  return std::max(area_start, std::min(start, area_end - size));
}

}  // namespace

int fitted_dpi(int monitor_dpi, PixelSize design, PixelSize work_area) {
  // Steps down one DPI at a time from the monitor's own; a monitor at 96 or below skips the loop
  // and gets 96.
  for (int dpi = monitor_dpi; dpi > kDesignDpi; --dpi) {
    const PixelSize size = scale_size(design, dpi);
    if (size.width <= work_area.width && size.height <= work_area.height) {
      return dpi;
    }
  }
  return kDesignDpi;
}

Rect centred_in(const Rect& work_area, PixelSize size) {
  const int left = work_area.left + (work_area.width() - size.width) / 2;
  const int top = work_area.top + (work_area.height() - size.height) / 2;
  return kept_in(work_area, {left, top, left + size.width, top + size.height}, size);
}

Rect kept_in(const Rect& work_area, const Rect& suggested, PixelSize size) {
  const int left = kept_coordinate(work_area.left, work_area.right, suggested.left, size.width);
  const int top = kept_coordinate(work_area.top, work_area.bottom, suggested.top, size.height);
  return Rect{left, top, left + size.width, top + size.height};
}

}  // namespace velmo
