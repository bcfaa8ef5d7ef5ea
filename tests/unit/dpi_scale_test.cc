/*
 * Checks that DPI scaling keeps the window layouts true to their design. Parameterised suites
 * build each layout's draw list at the design DPI and at 96, 120, 144 and 192 DPI, then match the
 * two lists step for step by index. Each scaled step's area is checked against the scaled window,
 * against the other steps and against its design step. Other cases tie the drawn buttons to the
 * hit tests, pick icon and emblem sources by DPI, and compare the badge sheen bitmap's size and
 * pixels with the design's.
 */
#include "layout/dpi_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "draw_list_probe.h"
#include "layout/badge_intro.h"
#include "layout/main_layout.h"
#include "layout/startup_layout.h"
#include "layout/window_input.h"

namespace velmo {
namespace {

// One input value and DPI with the pixel count expected back; the trailing comments on the cases
// give the exact value*dpi/96 before rounding.
struct ScaleCase {
  int value;
  int dpi;
  int expected;
};

class ScaleToDpiTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleToDpiTest, RoundsToTheNearestPixel) {
  EXPECT_EQ(scale_to_dpi(GetParam().value, GetParam().dpi), GetParam().expected);
}

// Worked: 620 at 120 is 620*120/96 = 775 exactly. 1 at 144 is 1.5 and -1 at 144 is -1.5, which
// round away from zero to 2 and -2. 257 at 96 stays 257, so the design DPI changes nothing.
INSTANTIATE_TEST_SUITE_P(Values,
                         ScaleToDpiTest,
                         testing::Values(ScaleCase{0, 144, 0},
                                         ScaleCase{720, 144, 1080},
                                         ScaleCase{620, 120, 775},
                                         ScaleCase{11, 120, 14},  // 13.75
                                         ScaleCase{1, 144, 2},    // 1.5, away from zero
                                         ScaleCase{3, 120, 4},    // 3.75
                                         ScaleCase{-1, 144, -2},
                                         ScaleCase{17, 192, 34},
                                         ScaleCase{257, 96, 257}));

// The area a step covers, for the checks below: a computed bitmap is drawn
// only inside its clip, so the clip stands for it.
std::optional<Rect> area_of(const DrawOp& op) {
  // A bitmap step reports its clip, not its own rectangle. Other shapes go through step_bounds,
  // which may give no area; ScaledLayoutTest asserts that every scaled step has one.
  if (const auto* bitmap = std::get_if<BitmapStep>(&op.shape)) {
    return bitmap->clip;
  }
  return step_bounds(op);
}

// Half-open test: rectangles that only share an edge (a.right == b.left) do not overlap, so steps
// that meet edge to edge pass the no-new-overlap check.
bool overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Edges are inclusive, so a step flush with the window's right or bottom edge still counts as
// inside.
bool inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Every text, row, progress and focus field is filled so that each optional part of the main
// layout emits steps for the checks to see.
MainView worded_view() {
  MainView view;
  view.header_text = "准备安装";
  view.version_chip = "目标版本  v2.3.4";
  view.title = "环境检测完成";
  view.description = "当前电脑未安装工作台，将下载缺少的组件后完成安装。";
  view.location_text = "D:\\VelmoQen工作台";
  // Each row gets the same ok icon, which is why IconSourceTest expects a single image id across
  // all rows.
  for (size_t i = 0; i < view.rows.size(); ++i) {
    view.rows[i] = ComponentRow{IconState::kOk, "label", "status", kRowStatusColour};
  }
  view.status_line = "检测完成";
  view.secondary_label = "重新检测";
  view.primary_label = "开始安装";
  view.primary_active = true;
  view.footnote = "只下载当前电脑缺少的组件。";
  view.progress = 60;
  view.intro_tick = 8;  // the badge's sheen is drawn, its band mid-badge
  view.focus_ring = Button::kPrimary;
  return view;
}

// `window` is in design pixels; the tests pass it through scale_rect before comparing it with
// steps laid out at another DPI.
struct Layout {
  const char* name;
  DrawList list;
  Rect window;
};

// Every layout as the window lays it out at `dpi`.
std::vector<Layout> layouts(int dpi) {
  // The busy variant turns on the installing state and a sweep so that the steps drawn only in
  // that state are checked as well.
  MainView busy = worded_view();
  busy.busy = true;
  busy.installing = true;
  busy.install_sweep = 300;
  StartupView failed;
  failed.failed = true;
  failed.message = "启动VelmoQen工作台失败。";
  // The order here is fixed. The tests pair design[n] with at_dpi[n], so both calls must return
  // the layouts in the same order.
  return {
      {"main",
       layout_main_window(worded_view(), HoverLevels{}, dpi),
       {0, 0, kMainWidth, kMainHeight}},
      {"main busy", layout_main_window(busy, HoverLevels{}, dpi), {0, 0, kMainWidth, kMainHeight}},
      {"startup",
       layout_startup_window(StartupView{false, std::nullopt, 30}, dpi),
       {0, 0, kStartupWidth, kStartupHeight}},
      {"startup failed", layout_startup_window(failed, dpi), {0, 0, kStartupWidth, kStartupHeight}},
  };
}

class ScaledLayoutTest : public testing::TestWithParam<int> {};

TEST_P(ScaledLayoutTest, StaysInsideTheScaledWindowAndOverlapsNothingNew) {
  const int dpi = GetParam();
  const std::vector<Layout> design = layouts(kDesignDpi);
  const std::vector<Layout> at_dpi = layouts(dpi);
  for (size_t n = 0; n < design.size(); ++n) {
    const Layout& layout = design[n];
    const DrawList& scaled = at_dpi[n].list;
    // Steps are paired by index i. A layout that adds or drops a step at some DPI stops here
    // instead of comparing unrelated steps.
    ASSERT_EQ(scaled.ops.size(), layout.list.ops.size());
    const Rect window = scale_rect(layout.window, dpi);
    for (size_t i = 0; i < scaled.ops.size(); ++i) {
      const std::optional<Rect> area = area_of(scaled.ops[i]);
      ASSERT_TRUE(area.has_value());
      EXPECT_TRUE(inside(*area, window)) << layout.name << " step " << i;
      for (size_t j = i + 1; j < scaled.ops.size(); ++j) {
        // Steps of one element may stack, such as a box and its ring, so only steps of different
        // elements are compared.
        if (scaled.ops[i].element == scaled.ops[j].element) {
          continue;
        }
        const bool before = overlap(*area_of(layout.list.ops[i]), *area_of(layout.list.ops[j]));
        // Only pairs that are apart at the design DPI must stay apart; overlaps that already exist
        // in the design are allowed at every DPI.
        if (!before) {
          EXPECT_FALSE(overlap(*area, *area_of(scaled.ops[j])))
              << layout.name << " steps " << i << " and " << j << " at " << dpi;
        }
      }
    }
  }
}

// Edges that meet at 96 DPI meet at every DPI: no gap opens between the
// title bar and the strip under it, or a button's ring and its edge.
TEST_P(ScaledLayoutTest, EdgesThatMeetStillMeet) {
  const int dpi = GetParam();
  int meeting_pairs = 0;
  const std::vector<Layout> design = layouts(kDesignDpi);
  const std::vector<Layout> at_dpi = layouts(dpi);
  for (size_t n = 0; n < design.size(); ++n) {
    const Layout& layout = design[n];
    const DrawList& scaled = at_dpi[n].list;
    for (size_t i = 0; i < scaled.ops.size(); ++i) {
      // All ordered pairs are visited, so a meeting is found whichever of the two steps comes
      // first in the list.
      for (size_t j = 0; j < scaled.ops.size(); ++j) {
        const Rect a = *area_of(layout.list.ops[i]);
        const Rect b = *area_of(layout.list.ops[j]);
        const Rect sa = *area_of(scaled.ops[i]);
        const Rect sb = *area_of(scaled.ops[j]);
        // This holds when each edge is scaled as its own coordinate. For example, at 120 DPI a
        // right edge of 58 and a left edge of 58 both become 73 (72.5 rounded away from zero).
        if (a.right == b.left) {
          ++meeting_pairs;
          EXPECT_EQ(sa.right, sb.left) << layout.name << " " << i << "/" << j << " at " << dpi;
        }
        if (a.bottom == b.top) {
          ++meeting_pairs;
          EXPECT_EQ(sa.bottom, sb.top) << layout.name << " " << i << "/" << j << " at " << dpi;
        }
      }
    }
  }
  // If no pair met at the design DPI, the loop would check nothing; this keeps the test from
  // passing vacuously.
  EXPECT_GT(meeting_pairs, 0);
}

TEST_P(ScaledLayoutTest, TextSizesAndCornersScaleWithTheRest) {
  const int dpi = GetParam();
  const std::vector<Layout> design = layouts(kDesignDpi);
  const std::vector<Layout> at_dpi = layouts(dpi);
  for (size_t n = 0; n < design.size(); ++n) {
    const Layout& layout = design[n];
    const DrawList& scaled = at_dpi[n].list;
    for (size_t i = 0; i < scaled.ops.size(); ++i) {
      // The shape is read from the design step. std::get on the scaled step throws if that step
      // has another shape, and the throw fails the test.
      if (const auto* text = std::get_if<TextStep>(&layout.list.ops[i].shape)) {
        const auto& at_dpi = std::get<TextStep>(scaled.ops[i].shape);
        // For example, a size-11 text at 120 DPI must come out as 14.
        EXPECT_EQ(at_dpi.size, scale_to_dpi(text->size, dpi));
        EXPECT_EQ(at_dpi.utf8, text->utf8);
        EXPECT_EQ(at_dpi.weight, text->weight);
      }
      if (const auto* box = std::get_if<RoundedBoxStep>(&layout.list.ops[i].shape)) {
        EXPECT_EQ(std::get<RoundedBoxStep>(scaled.ops[i].shape).corner,
                  scale_to_dpi(box->corner, dpi));
      }
      // Checked on the scaled list: an image drawn at a size other than its source must use smooth
      // scaling, while a same-size copy may go either way.
      if (const auto* image = std::get_if<ImageStep>(&scaled.ops[i].shape)) {
        const bool resized =
            image->dest_width != image->source_width || image->dest_height != image->source_height;
        EXPECT_TRUE(!resized || image->smooth_scaling) << layout.name << " step " << i;
      }
    }
  }
}

// What is hit is what is drawn: each button's box at the DPI is its hit
// rectangle at the DPI, its corners are hit, and the pixels just outside
// belong to no button.
TEST_P(ScaledLayoutTest, ButtonsAreHitWhereTheyAreDrawn) {
  const int dpi = GetParam();
  const DrawList scaled = layout_main_window(worded_view(), HoverLevels{}, dpi);
  // Pairs each hit-test button with the element that draws it.
  const struct {
    Button button;
    MainElement element;
  } buttons[] = {{Button::kClose, MainElement::kCloseButton},
                 {Button::kChooseDirectory, MainElement::kChooseDirectoryButton},
                 {Button::kSecondary, MainElement::kSecondaryButton},
                 {Button::kPrimary, MainElement::kPrimaryButton}};
  for (const auto& [button, element] : buttons) {
    const std::vector<const DrawOp*> steps = test::ops_of(scaled, element);
    ASSERT_FALSE(steps.empty());
    // The front step of a button's element is taken as its box.
    const Rect drawn = *area_of(*steps.front());
    EXPECT_EQ(drawn, scale_rect(button_rect(button), dpi));
    // The top-left corner, the bottom-right corner and the middle of the bottom edge are probed.
    // The right and bottom edges are expected to hit, unlike the half-open drag area below.
    for (const auto& [x, y] :
         {std::pair{drawn.left, drawn.top}, std::pair{drawn.right, drawn.bottom},
          std::pair{(drawn.left + drawn.right) / 2, drawn.bottom}}) {
      EXPECT_EQ(click_target(x, y, dpi), button) << x << "," << y << " at " << dpi;
      EXPECT_EQ(hit_test(false, true, x, y, dpi), static_cast<uint8_t>(button));
    }
    // Skipped when the box starts at x = 0, so no negative coordinate is probed.
    if (drawn.left > 0) {
      EXPECT_NE(click_target(drawn.left - 1, drawn.top + 1, dpi), button);
    }
    // One pixel below the box and one pixel in from its left edge.
    EXPECT_NE(click_target(drawn.left + 1, drawn.bottom + 1, dpi), button);
  }
  const Rect drag = scale_rect(kTitleBarDragRect, dpi);
  // The drag area is half-open: its last pixel drags, but points on its right or bottom edge do
  // not.
  EXPECT_TRUE(is_title_bar_drag(drag.right - 1, drag.bottom - 1, dpi));
  EXPECT_FALSE(is_title_bar_drag(drag.right, drag.top, dpi));
  EXPECT_FALSE(is_title_bar_drag(drag.left, drag.bottom, dpi));
}

INSTANTIATE_TEST_SUITE_P(Dpis, ScaledLayoutTest, testing::Values(96, 120, 144, 192));

// At 96 DPI the scaled list is the design itself, step for step.
TEST(ScaledLayoutAtDesignDpiTest, IsTheDesignUnchanged) {
  for (const Layout& layout : layouts(kDesignDpi)) {
    // Rescaling the design list at the design DPI must reproduce it exactly: same elements, areas,
    // text sizes and smoothing flags.
    const DrawList same = scale_draw_list(layout.list, kDesignDpi);
    ASSERT_EQ(same.ops.size(), layout.list.ops.size());
    for (size_t i = 0; i < same.ops.size(); ++i) {
      EXPECT_EQ(same.ops[i].element, layout.list.ops[i].element);
      EXPECT_EQ(area_of(same.ops[i]), area_of(layout.list.ops[i])) << layout.name << " " << i;
      if (const auto* text = std::get_if<TextStep>(&layout.list.ops[i].shape)) {
        EXPECT_EQ(std::get<TextStep>(same.ops[i].shape).size, text->size);
      }
      if (const auto* image = std::get_if<ImageStep>(&layout.list.ops[i].shape)) {
        EXPECT_EQ(std::get<ImageStep>(same.ops[i].shape).smooth_scaling, image->smooth_scaling);
      }
    }
  }
}

// The expected icon image, its square source side and its smoothing flag at one DPI.
struct IconSourceCase {
  int dpi;
  ImageId image;
  int source_side;
  bool smooth;
};

class IconSourceTest : public testing::TestWithParam<IconSourceCase> {};

// Above 100 % the rows' icons are drawn down from their double-size
// sources, never blown up from the 18-pixel ones; at 200 % they are copied
// as drawn.
TEST_P(IconSourceTest, TakesTheSourceThatIsNotBlownUp) {
  const IconSourceCase& expected = GetParam();
  const DrawList list = layout_main_window(worded_view(), HoverLevels{}, expected.dpi);
  const std::vector<const DrawOp*> rows = test::ops_of(list, MainElement::kComponentRows);
  int icons = 0;
  for (const DrawOp* op : rows) {
    const auto* image = std::get_if<ImageStep>(&op->shape);
    if (image == nullptr) {
      continue;
    }
    ++icons;
    EXPECT_EQ(image->image, expected.image);
    EXPECT_EQ(image->source_width, expected.source_side);
    EXPECT_EQ(image->source_height, expected.source_side);
    // The width is the difference of the scaled edges. At 120 DPI that is 95 - 73 = 22 (76*1.25
    // and 72.5 rounded up), at 192 it is 152 - 116 = 36, and at 96 it is 18.
    EXPECT_EQ(image->dest_width,
              scale_to_dpi(58 + 18, expected.dpi) - scale_to_dpi(58, expected.dpi));
    // The drawn size never exceeds the source, so no icon is enlarged.
    EXPECT_LE(image->dest_width, image->source_width);
    EXPECT_EQ(image->smooth_scaling, expected.smooth);
  }
  // Exactly one image step per component row.
  EXPECT_EQ(icons, kComponentRowCount);
}

// Smoothing is expected only where the drawn width differs from the source: 22 or 27 from 36. At
// 192 DPI, 36 is drawn from 36, and at 96 DPI, 18 from 18.
INSTANTIATE_TEST_SUITE_P(Dpis,
                         IconSourceTest,
                         testing::Values(IconSourceCase{96, ImageId::kIconOk, 18, false},
                                         IconSourceCase{120, ImageId::kIconOk2x, 36, true},
                                         IconSourceCase{144, ImageId::kIconOk2x, 36, true},
                                         IconSourceCase{192, ImageId::kIconOk2x, 36, false}));

// The emblem has no larger source: at every DPI it is drawn down from its
// 512-pixel one.
TEST(EmblemSourceTest, IsAlwaysDrawnDownFromItsOwnSource) {
  for (const int dpi : {96, 120, 144, 192}) {
    const DrawList list = layout_startup_window(StartupView{}, dpi);
    const std::vector<const DrawOp*> emblem = test::ops_of(list, StartupElement::kEmblem);
    // The emblem is a single step.
    ASSERT_EQ(emblem.size(), 1u);
    const auto& image = std::get<ImageStep>(emblem.front()->shape);
    EXPECT_EQ(image.image, ImageId::kStartupEmblem);
    EXPECT_EQ(image.source_width, 512);
    // At 144 DPI this is 186 - 48 = 138 pixels, drawn down from 512.
    EXPECT_EQ(image.dest_width, scale_to_dpi(32 + 92, dpi) - scale_to_dpi(32, dpi));
    EXPECT_TRUE(image.smooth_scaling);
  }
}

// Returns the badge's single sheen bitmap, and records a failure if the element has more or fewer
// steps.
BitmapStep sheen_step(const DrawList& list) {
  const std::vector<const DrawOp*> sheen = test::ops_of(list, MainElement::kBadgeSheen);
  EXPECT_EQ(sheen.size(), 1u);
  return std::get<BitmapStep>(sheen.front()->shape);
}

// The badge's sheen is rendered at the size it is drawn, inside the scaled
// badge, and at 96 DPI it is the design's own bitmap.
TEST_P(ScaledLayoutTest, SheenIsRenderedAtTheDrawnSize) {
  const int dpi = GetParam();
  const BitmapStep sheen = sheen_step(layout_main_window(worded_view(), HoverLevels{}, dpi));
  // The bitmap's size and position equal sheen_rect at this DPI, so it is rendered at the size it
  // is drawn rather than stretched.
  EXPECT_EQ(sheen.width, sheen_rect(dpi).width());
  EXPECT_EQ(sheen.height, sheen_rect(dpi).height());
  EXPECT_EQ(sheen.x, sheen_rect(dpi).left);
  EXPECT_EQ(sheen.y, sheen_rect(dpi).top);
  // bgr0 holds four bytes per pixel, row after row, with no padding.
  EXPECT_EQ(sheen.bgr0.size(), static_cast<size_t>(sheen.width) * sheen.height * 4);
  EXPECT_TRUE(
      inside(Rect{sheen.x, sheen.y, sheen.x + sheen.width, sheen.y + sheen.height}, sheen.clip));
  // The clip follows the design clip through scale_rect, as other rectangles do.
  EXPECT_EQ(sheen.clip, scale_rect(kSheenClip, dpi));
}

// At twice the DPI each pixel of the band is close to the design pixel it
// lies in: the same band, sampled finer, not a different or shifted one.
TEST(SheenAtDoubleDpiTest, FollowsTheDesignBand) {
  const BitmapStep design = sheen_step(layout_main_window(worded_view(), HoverLevels{}));
  const BitmapStep fine = sheen_step(layout_main_window(worded_view(), HoverLevels{}, 192));
  // The sampling below maps each fine pixel onto design pixel (x/2, y/2), which needs an exact
  // doubling.
  ASSERT_EQ(fine.width, 2 * design.width);
  ASSERT_EQ(fine.height, 2 * design.height);
  int brightest = -1;
  for (int y = 0; y < fine.height; ++y) {
    for (int x = 0; x < fine.width; ++x) {
      for (int channel = 0; channel < 3; ++channel) {
        // Byte (y*width + x)*4 + channel; only the first three bytes of each pixel are compared.
        // Each design pixel covers a 2x2 block of fine pixels, and every fine value must lie
        // within 12 of its design value.
        const int at_fine = fine.bgr0[(static_cast<size_t>(y) * fine.width + x) * 4 + channel];
        const int at_design =
            design.bgr0[(static_cast<size_t>(y / 2) * design.width + x / 2) * 4 + channel];
        ASSERT_NEAR(at_fine, at_design, 12) << x << "," << y;
        // The brightest value is taken only along the middle row.
        if (y == fine.height / 2) {
          brightest = std::max(brightest, at_fine);
        }
      }
    }
  }
  // The band is there to follow: not a flat bitmap.
  EXPECT_GT(brightest, design.bgr0[0] + 40);
}

}  // namespace
}  // namespace velmo
