#ifndef VELMO_LAYOUT_MAIN_LAYOUT_H_
#define VELMO_LAYOUT_MAIN_LAYOUT_H_

#include "layout/button.h"
#include "layout/dpi_scale.h"
#include "layout/draw_list.h"
#include "layout/hover_levels.h"
#include "layout/main_view.h"
#include "layout/rect.h"

namespace velmo {

inline constexpr int kMainWidth = 720;
inline constexpr int kMainHeight = 620;

// The main window's elements in painting order; DrawOp::element holds these
// numbers. An element may take several steps (a button is a box and a label)
// or none (the sheen when idle, an empty progress bar).
enum class MainElement : int {
  kBackground = 1,
  kTitleBar,
  kNameBadge,
  kBadgeSheen,
  kBadgeText,
  kCloseButton,
  kHeaderStrip,
  kHeaderText,
  kVersionChip,
  kTitle,
  kDescription,
  kLocationCard,
  kLocationLabel,
  kPathBox,
  kPathText,
  kChooseDirectoryButton,
  kComponentsCard,
  kCardLabel,
  kSeparator,
  kComponentRows,
  kProgressTrack,
  kProgressFill,
  kStatusLine,
  kSecondaryButton,
  kPrimaryButton,
  kFootnote,
  kFocusRing,
};

// The title bar across the top, the close button at its right end.
inline constexpr Rect kTitleBarRect{0, 0, kMainWidth, 34};

// The four buttons; input hit-testing uses the same rectangles.
inline constexpr Rect kCloseButtonRect{680, 0, 720, 34};
inline constexpr Rect kChooseDirectoryRect{578, 163, 668, 195};
inline constexpr Rect kSecondaryButtonRect{468, 536, 566, 572};
inline constexpr Rect kPrimaryButtonRect{578, 536, 690, 572};

// Where each button is drawn and hit.
Rect button_rect(Button button);

// The focus ring's width and its distance inside the button's edges.
inline constexpr int kFocusRingWidth = 2;
inline constexpr int kFocusRingInset = 3;

// The title bar drags the window, except for the close button's strip.
inline constexpr Rect kTitleBarDragRect{kTitleBarRect.left, kTitleBarRect.top,
                                        kCloseButtonRect.left, kTitleBarRect.bottom};

// Row i of the components card starts at this y.
constexpr int component_row_top(int row) {
  return 258 + 34 * row;
}

// The progress fill's horizontal extent, or nothing to draw (right <= left).
struct ProgressSpan {
  int left = 0;
  int right = 0;
};
ProgressSpan progress_span(const MainView& view);

// Every drawing step of one paint of the main window, back to front, at
// `dpi` (the design's own pixels at 96).
DrawList layout_main_window(const MainView& view, const HoverLevels& hover, int dpi = kDesignDpi);

}  // namespace velmo

#endif  // VELMO_LAYOUT_MAIN_LAYOUT_H_
