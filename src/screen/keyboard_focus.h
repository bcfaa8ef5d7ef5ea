#ifndef VELMO_SCREEN_KEYBOARD_FOCUS_H_
#define VELMO_SCREEN_KEYBOARD_FOCUS_H_

#include <array>
#include <optional>

#include "layout/button.h"
#include "screen/ui_state.h"

namespace velmo {

// The buttons in the order Tab visits them.
inline constexpr std::array<Button, 4> kTabOrder = {Button::kChooseDirectory, Button::kSecondary,
                                                    Button::kPrimary, Button::kClose};

// The button Tab (or Shift+Tab, `backwards`) moves the focus to from
// `current`: the next one in kTabOrder that a click would act on, wrapping
// around. From no focus, the first (or last) such button. Nothing when no
// button acts, as while a worker downloads or installs.
std::optional<Button> next_focus(const UiState& state,
                                 std::optional<Button> current,
                                 bool backwards);

// The keys that press a button.
enum class PressKey {
  kEnter,  // the primary button, wherever the focus is
  kSpace,  // the focused button
};

// The button `key` presses now, by the same rule as a click: nothing where
// a click would not act, so a keyboard can never do what a mouse could not.
std::optional<Button> pressed_button(const UiState& state,
                                     PressKey key,
                                     std::optional<Button> focused);

// The focused button the window draws its focus ring on: only one a click
// would act on, and only once the user pressed Tab (before that `focused`
// is empty and the window looks exactly as without a keyboard).
std::optional<Button> focus_ring_button(const UiState& state, std::optional<Button> focused);

}  // namespace velmo

#endif  // VELMO_SCREEN_KEYBOARD_FOCUS_H_
