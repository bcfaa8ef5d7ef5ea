#ifndef VELMO_LAYOUT_HOVER_LEVELS_H_
#define VELMO_LAYOUT_HOVER_LEVELS_H_

#include <algorithm>
#include <array>
#include <cstddef>

#include "layout/button.h"

namespace velmo {

// How far each button has faded towards its hover colours (0..1).
struct HoverLevels {
  std::array<float, kButtonCount> level{};

  float& operator[](Button button) { return level[static_cast<size_t>(button)]; }
  float operator[](Button button) const { return level[static_cast<size_t>(button)]; }
};

// The linear fade looks mechanical; smoothstep eases both of its ends.
inline double eased_level(float level) {
  const double h = std::clamp(static_cast<double>(level), 0.0, 1.0);
  return (3.0 - 2.0 * h) * h * h;
}

}  // namespace velmo

#endif  // VELMO_LAYOUT_HOVER_LEVELS_H_
