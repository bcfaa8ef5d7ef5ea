#include "layout/window_input.h"

#include "layout/main_layout.h"
#include "layout/rect.h"
#include "layout/startup_layout.h"

namespace velmo {

namespace {

constexpr uint8_t hit_id(Button button) {
  return static_cast<uint8_t>(button);
}

}  // namespace

uint8_t hit_test(bool busy, bool primary_active, int x, int y) {
  if (busy) {
    return kHitBusy;
  }
  if (contains_inclusive(kCloseButtonRect, x, y)) {
    return hit_id(Button::kClose);
  }
  if (contains_inclusive(kChooseDirectoryRect, x, y)) {
    return hit_id(Button::kChooseDirectory);
  }
  if (contains_inclusive(kSecondaryButtonRect, x, y)) {
    return hit_id(Button::kSecondary);
  }
  if (primary_active && contains_inclusive(kPrimaryButtonRect, x, y)) {
    return hit_id(Button::kPrimary);
  }
  return kHitNone;
}

std::optional<Button> click_target(int x, int y) {
  if (contains_inclusive(kCloseButtonRect, x, y)) {
    return Button::kClose;
  }
  if (contains_inclusive(kChooseDirectoryRect, x, y)) {
    return Button::kChooseDirectory;
  }
  if (contains_inclusive(kSecondaryButtonRect, x, y)) {
    return Button::kSecondary;
  }
  if (contains_inclusive(kPrimaryButtonRect, x, y)) {
    return Button::kPrimary;
  }
  return std::nullopt;
}

bool is_title_bar_drag(int x, int y) {
  return contains(kTitleBarDragRect, x, y);
}

bool is_startup_title_bar_drag(int x, int y) {
  return contains(kStartupTitleBarRect, x, y);
}

CursorShape cursor_for(uint8_t hit) {
  const bool acts_in_place = hit == hit_id(Button::kChooseDirectory) ||
                             hit == hit_id(Button::kSecondary) || hit == hit_id(Button::kPrimary);
  return acts_in_place ? CursorShape::kHand : CursorShape::kArrow;
}

}  // namespace velmo
