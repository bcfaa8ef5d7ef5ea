/*
 * Checks the geometry that maps window points to input. hit_test picks the button under a point,
 * no button, or a busy code. click_target maps a click to a Button, two title-bar predicates
 * decide where a press drags the window, and cursor_for turns a hit code into a cursor shape.
 * Tables of design-DPI points sit at and one pixel past each region's edges, so off-by-one bounds
 * show up as failures.
 */
#include "layout/window_input.h"

#include <gtest/gtest.h>

#include <string>

namespace velmo {
namespace {

// One row per point. The corners imply close spans x 680–720 by y 0–34, choose directory 578–668
// by 163–195, secondary 468–566 by 536–572 and primary 578–690 by 536–572.
struct HitCase {
  const char* name;
  bool busy;
  // When false, the primary region reports no button, while the secondary button beside it still
  // hits.
  bool primary_active;
  int x;
  int y;
  uint8_t expected;  // 0..3 a button, 4 none, 0xFF busy
};

// Local codes for the table: 4 for no button, 0xFF for a busy window.
constexpr uint8_t kNone = 4;
constexpr uint8_t kBusy = 0xFF;

// Bounds are inclusive: the right and bottom edges belong to the button.
const HitCase kHitCases[] = {
    {"CloseTopLeft", false, true, 680, 0, 0},
    {"CloseBottomRight", false, true, 720, 34, 0},
    {"LeftOfCloseIsTitleBar", false, true, 679, 10, kNone},
    {"BelowClose", false, true, 700, 35, kNone},
    {"ChooseDirectoryTopLeft", false, true, 578, 163, 1},
    {"ChooseDirectoryBottomRight", false, true, 668, 195, 1},
    {"LeftOfChooseDirectoryIsThePathBox", false, true, 577, 170, kNone},
    {"BelowChooseDirectory", false, true, 600, 196, kNone},
    {"SecondaryTopLeft", false, true, 468, 536, 2},
    {"SecondaryBottomRight", false, true, 566, 572, 2},
    {"GapBetweenTheButtons", false, true, 567, 550, kNone},
    {"BelowSecondary", false, true, 500, 573, kNone},
    {"PrimaryTopLeft", false, true, 578, 536, 3},
    {"PrimaryBottomRight", false, true, 690, 572, 3},
    {"RightOfPrimary", false, true, 691, 550, kNone},
    {"InactivePrimaryIsNotHit", false, false, 600, 550, kNone},
    {"InactivePrimaryLeavesSecondary", false, false, 500, 550, 2},
    {"EmptyCard", false, true, 300, 300, kNone},
    {"BusyOverClose", true, false, 700, 10, kBusy},
    {"BusyOverChooseDirectory", true, false, 600, 170, kBusy},
    {"BusyOverSecondary", true, false, 500, 550, kBusy},
    {"BusyOverActivePrimary", true, true, 600, 550, kBusy},
    {"BusyOverNothing", true, false, 300, 300, kBusy},
};

class HitTestTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitTestTest, FindsTheButtonUnderThePoint) {
  const HitCase& c = GetParam();
  // int{} makes gtest print both values as numbers instead of uint8_t characters.
  EXPECT_EQ(int{hit_test(c.busy, c.primary_active, c.x, c.y)}, int{c.expected});
}

// Each row's name becomes its test name, so a failure names the edge that broke.
INSTANTIATE_TEST_SUITE_P(Table, HitTestTest, testing::ValuesIn(kHitCases), [](const auto& info) {
  return std::string(info.param.name);
});

TEST(HitTestTest, BusyIsNeitherAButtonNorPlainNone) {
  // Busy may be 0xFE or 0xFF, but it must differ from the button codes 0–3 and from none, 4.
  EXPECT_TRUE(kHitBusy == 0xFE || kHitBusy == 0xFF);
  EXPECT_EQ(kHitNone, 4);
}

// click_target takes no busy or active flag, so a point such as 690,536 maps to kPrimary whatever
// the window state.
struct ClickCase {
  const char* name;
  int x;
  int y;
  std::optional<Button> expected;
};

// The primary region is checked without asking whether the button is active.
const ClickCase kClickCases[] = {
    {"Close", 690, 10, Button::kClose},
    {"CloseCorner", 720, 34, Button::kClose},
    {"ChooseDirectory", 600, 180, Button::kChooseDirectory},
    {"Secondary", 468, 572, Button::kSecondary},
    {"Primary", 690, 536, Button::kPrimary},
    {"Gap", 567, 550, std::nullopt},
    {"TitleBar", 300, 10, std::nullopt},
    {"PathBox", 300, 180, std::nullopt},
};

class ClickTargetTest : public testing::TestWithParam<ClickCase> {};

TEST_P(ClickTargetTest, FindsTheClickedButton) {
  const ClickCase& c = GetParam();
  EXPECT_EQ(click_target(c.x, c.y), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ClickTargetTest,
                         testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both windows answer WM_NCHITTEST with these functions: HTCAPTION exactly
// where they say the press drags.
struct DragCase {
  const char* name;
  // Both predicates share this signature so one table drives them. At kDesignDpi, main drags over
  // x 0–679 by y 0–33, stopping where the close strip starts at 680, and startup drags over 0–619
  // by 0–31.
  bool (*drags_at)(int x, int y, int dpi);
  int x;
  int y;
  bool drags;
};

const DragCase kDragCases[] = {
    {"MainTopLeft", is_title_bar_drag, 0, 0, true},
    {"MainLastPixelBeforeTheClose", is_title_bar_drag, 679, 33, true},
    {"MainOverTheNameBadge", is_title_bar_drag, 300, 15, true},
    {"MainCloseStrip", is_title_bar_drag, 680, 0, false},
    {"MainOverTheClose", is_title_bar_drag, 700, 20, false},
    {"MainBelowTheTitleBar", is_title_bar_drag, 0, 34, false},
    {"MainCard", is_title_bar_drag, 400, 300, false},
    {"MainLeftOfTheWindow", is_title_bar_drag, -1, 10, false},
    {"MainAboveTheWindow", is_title_bar_drag, 10, -1, false},
    {"StartupTopLeft", is_startup_title_bar_drag, 0, 0, true},
    {"StartupRightEnd", is_startup_title_bar_drag, 619, 31, true},
    {"StartupOverTheNameChip", is_startup_title_bar_drag, 310, 16, true},
    {"StartupRightOfTheWindow", is_startup_title_bar_drag, 620, 10, false},
    {"StartupBelowTheTitleBar", is_startup_title_bar_drag, 100, 32, false},
    {"StartupEmblem", is_startup_title_bar_drag, 60, 100, false},
    {"StartupLeftOfTheWindow", is_startup_title_bar_drag, -1, 10, false},
    {"StartupAboveTheWindow", is_startup_title_bar_drag, 10, -1, false},
};

class TitleBarDragTest : public testing::TestWithParam<DragCase> {};

TEST_P(TitleBarDragTest, DragsOnlyOverTheTitleBar) {
  const DragCase& c = GetParam();
  // kDesignDpi keeps the table's numbers in design pixels.
  EXPECT_EQ(c.drags_at(c.x, c.y, kDesignDpi), c.drags);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         TitleBarDragTest,
                         testing::ValuesIn(kDragCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only codes 1–3 show a hand. Close, code 0, keeps the arrow, as do none and both busy codes.
TEST(CursorTest, HandOnlyOverButtonsOneToThree) {
  struct CursorCase {
    uint8_t hit;
    CursorShape shape;
  };
  const CursorCase cases[] = {
      {0, CursorShape::kArrow},    {1, CursorShape::kHand},  {2, CursorShape::kHand},
      {3, CursorShape::kHand},     {4, CursorShape::kArrow}, {0xFE, CursorShape::kArrow},
      {0xFF, CursorShape::kArrow},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(int{c.hit});
    EXPECT_EQ(cursor_for(c.hit), c.shape);
  }
}

// On a busy screen the pointer over any button keeps the arrow.
TEST(CursorTest, BusyWindowKeepsTheArrowOverEveryButton) {
  // These points sit over close, choose directory, secondary and primary. With busy set, hit_test
  // returns the busy code there, which cursor_for maps to the arrow.
  for (auto [x, y] : {std::pair{700, 10}, {600, 170}, {500, 550}, {600, 550}}) {
    EXPECT_EQ(cursor_for(hit_test(true, true, x, y)), CursorShape::kArrow);
  }
}

}  // namespace
}  // namespace velmo
