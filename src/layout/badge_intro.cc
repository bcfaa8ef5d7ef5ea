/*
 * Computes the badge's intro animation from a tick count: a glow that rises, eases and fades, the
 * badge's two colours tinted by that glow, and a slanted sheen band swept across a fixed
 * rectangle. sheen_pixels renders the band per device pixel into a buffer of four bytes per pixel,
 * in blue, green, red, zero order. It maps each device pixel back to design coordinates, so the
 * band falls at the same design position at any DPI.
 */
#include "layout/badge_intro.h"

#include <algorithm>
#include <cmath>

#include "layout/colour_formula.h"

namespace velmo {

namespace {

double clamp01(double value) {
  return std::clamp(value, 0.0, 1.0);
}

// How far the sheen's band has travelled: fast at first, slowing down.
int sheen_sweep(double p) {
  // An ease-out over 315 design pixels: p = 0.5 gives (1 - 0.25) * 315 = 236.25, so 236.
  return static_cast<int>((1.0 - (1.0 - p) * (1.0 - p)) * 315.0);
}

// Fades the sheen in over its first 12 % and out over its last 28 %.
double sheen_envelope(double p) {
  if (p <= 0.12) {
    // p = 0.06 is half faded in (0.5); from p = 0.72 it falls linearly to 0 at p = 1.
    return clamp01(p / 0.12);
  }
  if (p > 0.72) {
    return clamp01((1.0 - p) / 0.28);
  }
  return 1.0;
}

// Brightness across the band: a soft lead-in, a bright core near u = 0.52,
// a longer tail.
double band_profile(double u) {
  double b = 0.0;
  // The pieces join end to end: 0.06 at u = 0.18, 0.22 at 0.42, the 0.72 peak at 0.52, 0.26 at
  // 0.62, 0.06 at 0.84 and 0 at 1.
  if (u <= 0.18) {
    b = 0.06 * u / 0.18;
  } else if (u <= 0.42) {
    b = 0.06 + 0.16 * (u - 0.18) / 0.24;
  } else if (u <= 0.52) {
    b = 0.22 + 0.5 * (u - 0.42) / 0.1;
  } else if (u <= 0.62) {
    b = 0.72 - 0.46 * (u - 0.52) / 0.1;
  } else if (u <= 0.84) {
    b = 0.26 - 0.2 * (u - 0.62) / 0.22;
  } else {
    b = 0.06 * (1.0 - (u - 0.84) / 0.16);
  }
  return clamp01(b);
}

double blend(uint8_t base, double tint, double amount) {
  return base + (tint - base) * amount;
}

}  // namespace

double badge_glow(uint32_t intro_tick) {
  if (intro_tick > kIntroLastTick) {
    return 0.0;
  }
  // t runs over 34 ticks. The glow reaches 1 at t = 0.18, eases to 0.55 at t = 0.52 and fades to 0
  // at t = 1.
  const double t = intro_tick / 34.0;
  if (t <= 0.18) {
    return clamp01(t / 0.18);
  }
  if (t <= 0.52) {
    return clamp01(1.0 - 0.45 * (t - 0.18) / 0.34);
  }
  return clamp01(0.55 * (1.0 - (t - 0.52) / 0.48));
}

BadgeColours badge_colours(uint32_t intro_tick) {
  const double g = badge_glow(intro_tick);
  // The two colours take different shares of the glow, each capped at a full tint.
  const double k = std::min(1.0, 0.55 * g);
  const double m = std::min(1.0, 0.86 * g);
  return BadgeColours{
      colour_from(51 - 7 * k, 54 + 2 * k, 60 + 4 * k),
      colour_from(79 + 44 * m, 96 + 88 * m, 110 + 101 * m),
  };
}

bool sheen_visible(uint32_t intro_tick) {
  return intro_tick < kSheenTicks;
}

Rect sheen_rect(int dpi) {
  return scale_rect({kSheenLeft, kSheenTop, kSheenLeft + kSheenWidth, kSheenTop + kSheenHeight},
                    dpi);
}

std::vector<uint8_t> sheen_pixels(uint32_t intro_tick, Rgb base, int dpi) {
  // The sheen's progress runs over 29 ticks, on a clock separate from the glow's 34.
  const double p = intro_tick / 29.0;
  const int sweep = sheen_sweep(p);
  const double envelope = sheen_envelope(p);
  const Rect rect = sheen_rect(dpi);
  // A device pixel's centre in design pixels; at 96 DPI exactly the
  // design pixel's own coordinate.
  const double design_per_pixel = static_cast<double>(kDesignDpi) / dpi;
  const auto design = [design_per_pixel](int device) {
    return (device + 0.5) * design_per_pixel - 0.5;
  };
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(rect.width()) * rect.height() * 4);
  for (int row = 0; row < rect.height(); ++row) {
    const double r = design(rect.top + row) - kSheenTop;
    for (int c = 0; c < rect.width(); ++c) {
      const double x = design(rect.left + c);
      // Places the pixel across a band 100 design pixels wide. The band's leading edge is at sweep
      // + 157, and it is slanted by 0.36 per design row away from row 10.5.
      const double u = clamp01(((x - (sweep + 157)) - (r - 10.5) * 0.36) / 100.0);
      const double b = band_profile(u) * envelope;
      // Whiteness is highest at the core (u = 0.52) and gone 0.16 either side of it.
      const double w = clamp01(1.0 - std::abs(u - 0.52) / 0.16);
      // Written blue, green, red, then a zero fourth byte.
      pixels.push_back(colour_channel(blend(base.b, 210 + 45 * w, b)));
      pixels.push_back(colour_channel(blend(base.g, 184 + 67 * w, b)));
      pixels.push_back(colour_channel(blend(base.r, 124 + 115 * w, b)));
      pixels.push_back(0);
    }
  }
  return pixels;
}

}  // namespace velmo
