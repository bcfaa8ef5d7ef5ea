#ifndef VELMO_LAYOUT_MAIN_VIEW_H_
#define VELMO_LAYOUT_MAIN_VIEW_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "images/icon_state.h"
#include "layout/button.h"
#include "layout/rgb.h"

namespace velmo {

// The card "组件检测" has six rows: the system, then components 1..5.
inline constexpr int kComponentRowCount = 6;

struct ComponentRow {
  IconState icon = IconState::kPending;
  std::string label;
  std::string status;
  Rgb colour;

  bool operator==(const ComponentRow&) const = default;
};

inline constexpr Rgb kRowStatusColour = rgb_hex(0xCCCCCC);
inline constexpr Rgb kUnsupportedColour = rgb_hex(0xF48771);
// Light on every button's fill and on the dark background around them.
inline constexpr Rgb kFocusRingColour = rgb_hex(0xFFFFFF);

// Everything the main layout reads, already worded. The screen logic fills it
// once per paint; the layout turns it into drawing steps without knowing
// screens, so each side can be tested alone.
struct MainView {
  bool busy = false;        // a worker downloads or installs: buttons ignore the user
  bool installing = false;  // the progress bar sweeps instead of filling

  std::string header_text;
  std::string version_chip;  // the whole chip, "目标版本  v{version}"
  std::string title;
  std::string description;
  std::string location_text;
  std::array<ComponentRow, kComponentRowCount> rows;
  std::string status_line;

  std::string secondary_label;
  bool secondary_enabled = true;
  std::string primary_label;
  bool primary_active = false;
  bool close_enabled = true;
  bool choose_directory_enabled = true;

  std::string footnote;

  // The keyboard's focus ring goes around this button; none until the
  // user first presses Tab. High-contrast mode gives the ring its colour.
  std::optional<Button> focus_ring;
  Rgb focus_ring_colour = kFocusRingColour;

  int32_t progress = 0;  // 0..100
  uint32_t install_sweep = 0;
  uint32_t intro_tick = 0xFFFFFFFF;  // the badge intro's tick, all ones when idle
};

}  // namespace velmo

#endif  // VELMO_LAYOUT_MAIN_VIEW_H_
