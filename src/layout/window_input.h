#ifndef VELMO_LAYOUT_WINDOW_INPUT_H_
#define VELMO_LAYOUT_WINDOW_INPUT_H_

#include <cstdint>
#include <optional>

#include "layout/button.h"
#include "layout/dpi_scale.h"

namespace velmo {

// Hit ids as the hover state stores them: 0..3 are the Button values.
inline constexpr uint8_t kHitNone = 4;
// Nothing is hit because a worker downloads or installs; kept apart from
// kHitNone so a busy window never shows a hover.
inline constexpr uint8_t kHitBusy = 0xFF;

// The input functions take client coordinates at the window's `dpi` and
// test them against the layouts' rectangles scaled to it, the same ones
// the drawing uses.

// Which button the pointer is over (inclusive bounds). While busy nothing
// is; the primary button counts only while it is active.
uint8_t hit_test(bool busy, bool primary_active, int x, int y, int dpi = kDesignDpi);

// Which button a click at (x, y) lands on, checked close, choose directory,
// secondary, primary. The primary region counts even when the button is
// inactive, and busy screens are left to the button actions, which ignore
// the click there.
std::optional<Button> click_target(int x, int y, int dpi = kDesignDpi);

// Whether a press at (x, y) drags the main window: kTitleBarDragRect. The
// window answers WM_NCHITTEST with this.
bool is_title_bar_drag(int x, int y, int dpi);

// The same for the startup window: kStartupTitleBarRect.
bool is_startup_title_bar_drag(int x, int y, int dpi);

enum class CursorShape {
  kArrow,
  kHand,
};

// A hand only over the buttons that act in place (1-3); the close button
// keeps the arrow like a system caption button.
CursorShape cursor_for(uint8_t hit);

}  // namespace velmo

#endif  // VELMO_LAYOUT_WINDOW_INPUT_H_
