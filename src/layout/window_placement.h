#ifndef VELMO_LAYOUT_WINDOW_PLACEMENT_H_
#define VELMO_LAYOUT_WINDOW_PLACEMENT_H_

#include "layout/dpi_scale.h"
#include "layout/rect.h"

namespace velmo {

// The DPI to draw a window of the design size `design` (width, height at 96
// DPI) at on a monitor of `monitor_dpi` whose work area is `work_area`
// (width, height in device pixels): the monitor's own where the window fits,
// else the largest DPI below it at which it fits, but never below 96: a
// window that does not fit even at 100 % stays at 100 % rather than turning
// unreadably small.
int fitted_dpi(int monitor_dpi, PixelSize design, PixelSize work_area);

// Where a window of `size` opens: centred in the monitor's work area, or at
// its top left corner where it is larger than the work area, so the title
// bar that drags it is never off the screen.
Rect centred_in(const Rect& work_area, PixelSize size);

// `suggested` (where the system would put a window that moved to another
// monitor) at `size`, its top left corner moved just enough to keep the
// window inside `work_area`; where the window is larger than the work area,
// its top left corner.
Rect kept_in(const Rect& work_area, const Rect& suggested, PixelSize size);

}  // namespace velmo

#endif  // VELMO_LAYOUT_WINDOW_PLACEMENT_H_
