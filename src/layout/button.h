#ifndef VELMO_LAYOUT_BUTTON_H_
#define VELMO_LAYOUT_BUTTON_H_

#include <cstddef>
#include <cstdint>

namespace velmo {

// The main window's four buttons. The values are the buttons' hit ids and
// their places in the hover levels.
enum class Button : uint8_t {
  kClose = 0,
  kChooseDirectory = 1,
  kSecondary = 2,
  kPrimary = 3,
};

inline constexpr size_t kButtonCount = 4;

}  // namespace velmo

#endif  // VELMO_LAYOUT_BUTTON_H_
