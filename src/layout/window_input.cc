/*
 * Maps pointer positions in the client area to buttons, drag regions and cursor shapes by scaling
 * the layouts' 96-DPI rectangles to the window's DPI and testing them. hit_test feeds the hover
 * state, whose value cursor_for turns into a cursor, and click_target picks what a click acts on.
 */
#include "layout/window_input.h"

#include "layout/main_layout.h"
#include "layout/rect.h"
#include "layout/startup_layout.h"

namespace velmo {

namespace {

constexpr uint8_t hit_id(Button button) {
  return static_cast<uint8_t>(button);
}

// The order buttons are looked for in; they do not overlap.
constexpr Button kHitOrder[] = {Button::kClose, Button::kChooseDirectory, Button::kSecondary,
                                Button::kPrimary};

bool over_button(Button button, int x, int y, int dpi) {
  return contains_inclusive(scale_rect(button_rect(button), dpi), x, y);
}

}  // namespace

uint8_t hit_test(bool busy, bool primary_active, int x, int y, int dpi) {
  // Checked before any rectangle, so a busy window reports kHitBusy even while the pointer is over
  // a button.
  if (busy) {
    return kHitBusy;
  }
  for (const Button button : kHitOrder) {
    if (button == Button::kPrimary && !primary_active) {
      continue;
    }
    if (over_button(button, x, y, dpi)) {
      return hit_id(button);
    }
  }
  return kHitNone;
}

std::optional<Button> click_target(int x, int y, int dpi) {
  for (const Button button : kHitOrder) {
    if (over_button(button, x, y, dpi)) {
      return button;
    }
  }
  return std::nullopt;
}

bool is_title_bar_drag(int x, int y, int dpi) {
  return contains(scale_rect(kTitleBarDragRect, dpi), x, y);
}

bool is_startup_title_bar_drag(int x, int y, int dpi) {
  return contains(scale_rect(kStartupTitleBarRect, dpi), x, y);
}

CursorShape cursor_for(uint8_t hit) {
  // kHitNone, kHitBusy and the close button all fall through to the arrow.
  const bool acts_in_place = hit == hit_id(Button::kChooseDirectory) ||
                             hit == hit_id(Button::kSecondary) || hit == hit_id(Button::kPrimary);
  return acts_in_place ? CursorShape::kHand : CursorShape::kArrow;
}

}  // namespace velmo
