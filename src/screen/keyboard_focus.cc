/*
 * Handles keyboard navigation and activation for the four buttons, filtering every result through
 * click_acts so that keys reach only buttons a click would act on. Tab walks kTabOrder cyclically,
 * skipping inert buttons. Enter and Space each resolve to one button or to nothing.
 */
#include "screen/keyboard_focus.h"

#include <cstddef>

#include "screen/screen_actions.h"

namespace velmo {

namespace {

size_t tab_index(Button button) {
  for (size_t i = 0; i < kTabOrder.size(); ++i) {
    if (kTabOrder[i] == button) {
      return i;
    }
  }
  // A button missing from kTabOrder is treated as the first entry.
  return 0;
}

}  // namespace

std::optional<Button> next_focus(const UiState& state,
                                 std::optional<Button> current,
                                 bool backwards) {
  const size_t count = kTabOrder.size();
  // From no focus the walk starts just outside the order, so its first
  // step lands on the first (or, backwards, the last) button.
  size_t at = current ? tab_index(*current) : (backwards ? 0 : count - 1);
  // Makes at most one full lap. For example, with count 4 and current kPrimary (index 2) going
  // forwards, it tries 3, 0, 1 and then 2 itself, so the current button keeps the focus when it is
  // the only one that acts.
  for (size_t step = 0; step < count; ++step) {
    at = backwards ? (at + count - 1) % count : (at + 1) % count;
    if (click_acts(state, kTabOrder[at])) {
      return kTabOrder[at];
    }
  }
  return std::nullopt;
}

std::optional<Button> pressed_button(const UiState& state,
                                     PressKey key,
                                     std::optional<Button> focused) {
  // Enter targets the primary button even with no focus; Space needs a focused button, or it
  // presses nothing.
  const std::optional<Button> target = key == PressKey::kEnter ? Button::kPrimary : focused;
  if (!target || !click_acts(state, *target)) {
    return std::nullopt;
  }
  return target;
}

std::optional<Button> focus_ring_button(const UiState& state, std::optional<Button> focused) {
  if (!focused || !click_acts(state, *focused)) {
    return std::nullopt;
  }
  return focused;
}

}  // namespace velmo
