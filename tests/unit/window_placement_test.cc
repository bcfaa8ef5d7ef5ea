/*
 * Tests the window placement helpers against fixed monitors. fitted_dpi picks the DPI a design
 * size is drawn at: the monitor's DPI when the scaled size fits the work area, otherwise the
 * largest DPI that fits, and never below kDesignDpi. centred_in places a size in a work area.
 * kept_in moves a suggested rectangle just enough to stay inside. The DPI cases are checked both
 * against expected values and against the fit and maximality properties.
 */
#include "layout/window_placement.h"

#include <gtest/gtest.h>

#include "layout/main_layout.h"
#include "layout/startup_layout.h"

namespace velmo {
namespace {

constexpr PixelSize kMainDesign{kMainWidth, kMainHeight};
constexpr PixelSize kStartupDesign{kStartupWidth, kStartupHeight};

// One fitted_dpi case: the monitor's reported DPI, the window's design size, the work area in
// pixels and the DPI expected back.
struct FitCase {
  const char* name;
  int monitor_dpi;
  PixelSize design;
  PixelSize work_area;
  int expected;
};

class FittedDpiTest : public testing::TestWithParam<FitCase> {};

TEST_P(FittedDpiTest, IsTheLargestDpiThatFitsButNeverBelow100Percent) {
  const FitCase& c = GetParam();
  const int dpi = fitted_dpi(c.monitor_dpi, c.design, c.work_area);
  EXPECT_EQ(dpi, c.expected) << c.name;
  // Fit is only checked above the design DPI, because the floor of 96 may not fit at all, as in
  // the 800 x 600 case.
  if (dpi > kDesignDpi) {
    const PixelSize size = scale_size(c.design, dpi);
    EXPECT_LE(size.width, c.work_area.width) << c.name;
    EXPECT_LE(size.height, c.work_area.height) << c.name;
    // Maximality is only checked when the result was held below the monitor's DPI; at the
    // monitor's own DPI a larger size is never wanted.
    if (dpi < c.monitor_dpi) {
      const PixelSize larger = scale_size(c.design, dpi + 1);
      EXPECT_TRUE(larger.width > c.work_area.width || larger.height > c.work_area.height) << c.name;
    }
  }
}

// The 125 % and 150 % laptop cases both give 112, so a work area smaller than the scaled window
// decides the result whatever the monitor reports; a report of 72 is raised to 96.
INSTANTIATE_TEST_SUITE_P(
    Monitors,
    FittedDpiTest,
    testing::Values(FitCase{"100 % full HD", 96, kMainDesign, {1920, 1040}, 96},
                    FitCase{"150 % full HD", 144, kMainDesign, {1920, 1040}, 144},
                    // 1080 x 930 does not fit a 1366 x 768 laptop's work area.
                    FitCase{"150 % laptop", 144, kMainDesign, {1366, 728}, 112},
                    FitCase{"125 % laptop", 120, kMainDesign, {1366, 728}, 112},
                    FitCase{"200 % on 1280 x 1024", 192, kMainDesign, {1280, 1024}, 158},
                    FitCase{"startup at 200 %", 192, kStartupDesign, {1280, 1024}, 192},
                    FitCase{"exactly fitting", 144, kMainDesign, {1080, 930}, 144},
                    FitCase{"too small even at 100 %", 144, kMainDesign, {800, 600}, 96},
                    FitCase{"below 96 reported", 72, kMainDesign, {1920, 1040}, 96}),
    [](const testing::TestParamInfo<FitCase>& info) {
      // Cases are named by index because the readable names hold spaces and '%', which gtest
      // parameter names may not contain.
      return "case" + std::to_string(info.index);
    });

TEST(CentredInTest, CentresInTheWorkAreaOfItsMonitor) {
  // Rects are left, top, right, bottom. (1280 - 1080) / 2 = 100 and (1024 - 930) / 2 = 47; on the
  // second monitor 1920 + (1920 - 720) / 2 = 2520 and 40 + (1040 - 620) / 2 = 250.
  EXPECT_EQ(centred_in({0, 0, 1280, 1024}, {1080, 930}), (Rect{100, 47, 1180, 977}));
  // A second monitor to the right, its taskbar on top.
  EXPECT_EQ(centred_in({1920, 40, 3840, 1080}, {720, 620}), (Rect{2520, 250, 3240, 870}));
}

// A window larger than the work area keeps its title bar on the screen.
TEST(CentredInTest, PutsAWindowLargerThanTheWorkAreaAtItsTopLeft) {
  // Each axis is handled on its own: 720 fits in 800 and is centred at 40, while 620 exceeds 600
  // and starts at the top. In the second case both 1440 > 1280 and 1240 > 1024, so the window
  // starts at the work area's left of -1280 and its top of 0.
  EXPECT_EQ(centred_in({0, 0, 800, 600}, {720, 620}), (Rect{40, 0, 760, 620}));
  EXPECT_EQ(centred_in({-1280, 0, 0, 1024}, {1440, 1240}), (Rect{-1280, 0, 160, 1240}));
}

// One kept_in case; only the top-left of the suggestion is used, and the window keeps the given
// size.
struct KeepCase {
  const char* name;
  Rect suggested;
  PixelSize size;
  Rect expected;
};

class KeptInTest : public testing::TestWithParam<KeepCase> {};

TEST_P(KeptInTest, MovesTheSuggestionJustEnoughToStayInside) {
  const KeepCase& c = GetParam();
  // Worked cases in a 1920 x 1040 area: 1500 + 720 overflows the right, so left becomes 1920 - 720
  // = 1200; 900 + 620 overflows the bottom, so top becomes 1040 - 620 = 420; a top of -50 becomes
  // 0; a size larger than the area goes to 0, 0.
  EXPECT_EQ(kept_in({0, 0, 1920, 1040}, c.suggested, c.size), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Suggestions,
    KeptInTest,
    testing::Values(
        KeepCase{"inside", {100, 100, 820, 720}, {1080, 930}, {100, 100, 1180, 1030}},
        KeepCase{"off the right", {1500, 50, 2220, 670}, {720, 620}, {1200, 50, 1920, 670}},
        KeepCase{"off the bottom", {10, 900, 730, 1520}, {720, 620}, {10, 420, 730, 1040}},
        KeepCase{"above the top", {10, -50, 730, 570}, {720, 620}, {10, 0, 730, 620}},
        KeepCase{"larger", {300, 300, 1000, 900}, {2000, 1100}, {0, 0, 2000, 1100}}),
    [](const testing::TestParamInfo<KeepCase>& info) {
      return "case" + std::to_string(info.index);
    });

}  // namespace
}  // namespace velmo
