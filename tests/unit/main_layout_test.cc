/*
 * Exercises layout_main_window by building a MainView and HoverLevels, laying the window out, and
 * comparing the resulting DrawList with expectations written by hand. The checks cover each step's
 * element tag, shape kind and bounds in painting order, the words and styles of the texts, the
 * fixed box colours, the hover colour formulas, the disabled looks, the progress fill geometry and
 * the focus ring bars. ready_view and busy_view supply the inputs, and kind_of and drawn_look turn
 * steps back into comparable values. Expected colours come from the probe's expected_ease and
 * expected_colour, so the formulas here mirror the window's own. The last test checks that
 * button_rect and click_target agree.
 */
#include "layout/main_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "draw_list_probe.h"
#include "layout/window_input.h"

namespace velmo {
namespace {

using test::expected_colour;
using test::expected_ease;
using test::only_step;
using test::ops_of;

// A calm, fully worded Ready screen: every text distinct, so a text landing
// in the wrong place shows.
MainView ready_view() {
  // Starts from a default MainView, so any field not set here keeps its default. The idle
  // expectations rely on that, for example on intro_tick producing no sheen.
  MainView view;
  view.header_text = "准备安装";
  view.version_chip = "目标版本  v2.3.4";
  view.title = "环境检测完成";
  view.description = "当前电脑未安装工作台，将下载缺少的组件后完成安装。";
  view.location_text = "D:\\VelmoQen工作台";
  // The loop below indexes this six-entry array by row, so it assumes view.rows holds at most six
  // rows. The row test expects exactly six.
  const IconState icons[] = {IconState::kOk, IconState::kOk,      IconState::kOk,
                             IconState::kOk, IconState::kMissing, IconState::kPending};
  for (size_t i = 0; i < view.rows.size(); ++i) {
    // Each row gets its own status colour. The green channel is 10 * i, so row 5 gets Rgb{200, 50,
    // 7}, and a status painted with another row's colour shows up.
    view.rows[i] =
        ComponentRow{icons[i], "label " + std::to_string(i), "status " + std::to_string(i),
                     Rgb{200, static_cast<uint8_t>(10 * i), 7}};
  }
  view.status_line = "检测完成 · 发现 2 项需要安装";
  view.secondary_label = "重新检测";
  view.primary_label = "开始安装";
  view.primary_active = true;
  view.footnote = "只下载当前电脑缺少的组件；下载完成后会先校验文件，再开始安装。";
  // At 100 the determinate fill covers the whole inner track, 54..666, which is the fill
  // expected_idle_ops lists.
  view.progress = 100;
  return view;
}

// Copies the Ready screen and switches every interactive flag off. The installing argument selects
// the sweeping segment rather than the determinate bar in the progress tests.
MainView busy_view(bool installing) {
  MainView view = ready_view();
  view.busy = true;
  view.installing = installing;
  view.secondary_enabled = false;
  view.primary_active = false;
  view.close_enabled = false;
  view.choose_directory_enabled = false;
  return view;
}

// Every button fully hovered, used to show that busy or inactive buttons ignore the pointer.
HoverLevels all_hovered() {
  HoverLevels hover;
  hover.level.fill(1.0f);
  return hover;
}

// The order must match the alternatives of DrawOp::shape, because kind_of casts the variant index
// straight to Kind. Reordering either one breaks every kind comparison.
enum class Kind { kFill, kBox, kText, kImage, kBitmap };

Kind kind_of(const DrawOp& op) {
  return static_cast<Kind>(op.shape.index());
}

struct ExpectedOp {
  MainElement element;
  Kind kind;
  Rect rect;
};

// The painting order with every step's geometry, written from the window's
// table (the badge intro is idle and the bar full: no sheen, a full fill).
std::vector<ExpectedOp> expected_idle_ops() {
  using E = MainElement;
  // Steps that share an element, such as the close button's fill and its "×", appear in the order
  // the layout paints them. The test compares by index, so order matters as much as geometry.
  std::vector<ExpectedOp> ops = {
      {E::kBackground, Kind::kFill, {0, 0, 720, 620}},
      {E::kTitleBar, Kind::kFill, {0, 0, 720, 34}},
      {E::kNameBadge, Kind::kBox, {290, 5, 430, 29}},
      {E::kBadgeText, Kind::kText, {298, 5, 422, 29}},
      {E::kCloseButton, Kind::kFill, {680, 0, 720, 34}},
      {E::kCloseButton, Kind::kText, {680, 0, 720, 34}},
      {E::kHeaderStrip, Kind::kFill, {0, 34, 720, 76}},
      {E::kHeaderStrip, Kind::kFill, {0, 75, 720, 76}},
      {E::kHeaderText, Kind::kText, {28, 34, 250, 76}},
      {E::kVersionChip, Kind::kBox, {566, 44, 692, 66}},
      {E::kVersionChip, Kind::kText, {566, 44, 692, 66}},
      {E::kTitle, Kind::kText, {30, 92, 690, 123}},
      {E::kDescription, Kind::kText, {30, 123, 690, 148}},
      {E::kLocationCard, Kind::kBox, {30, 154, 690, 204}},
      {E::kLocationLabel, Kind::kText, {52, 163, 140, 195}},
      {E::kPathBox, Kind::kBox, {142, 163, 566, 195}},
      {E::kPathText, Kind::kText, {154, 163, 554, 195}},
      {E::kChooseDirectoryButton, Kind::kBox, {578, 163, 668, 195}},
      {E::kChooseDirectoryButton, Kind::kText, {578, 163, 668, 195}},
      {E::kComponentsCard, Kind::kBox, {30, 212, 690, 496}},
      {E::kCardLabel, Kind::kText, {52, 222, 220, 250}},
      {E::kSeparator, Kind::kFill, {52, 253, 668, 254}},
  };
  // Six rows 34 pixels apart. Each row has three steps: an 18×18 icon set 9 pixels down into the
  // 36-pixel band, a label column 94..275 and a status column 278..658. For row 0 the icon is {58,
  // 267, 76, 285}.
  for (int top : {258, 292, 326, 360, 394, 428}) {
    ops.push_back({E::kComponentRows, Kind::kImage, {58, top + 9, 76, top + 27}});
    ops.push_back({E::kComponentRows, Kind::kText, {94, top, 275, top + 36}});
    ops.push_back({E::kComponentRows, Kind::kText, {278, top, 658, top + 36}});
  }
  // With progress at 100 the fill sits 2 pixels inside the track on every side: track {52, 468,
  // 668, 478}, fill {54, 470, 666, 476}.
  const std::vector<ExpectedOp> bottom = {
      {E::kProgressTrack, Kind::kBox, {52, 468, 668, 478}},
      {E::kProgressFill, Kind::kBox, {54, 470, 666, 476}},
      {E::kStatusLine, Kind::kText, {30, 504, 455, 530}},
      {E::kSecondaryButton, Kind::kBox, {468, 536, 566, 572}},
      {E::kSecondaryButton, Kind::kText, {468, 536, 566, 572}},
      {E::kPrimaryButton, Kind::kBox, {578, 536, 690, 572}},
      {E::kPrimaryButton, Kind::kText, {578, 536, 690, 572}},
      {E::kFootnote, Kind::kText, {30, 588, 690, 614}},
  };
  ops.insert(ops.end(), bottom.begin(), bottom.end());
  return ops;
}

TEST(MainLayoutTest, DrawsEveryElementInPaintingOrderWithItsGeometry) {
  // The numbers are the rows of the painting table: 1 to 26.
  EXPECT_EQ(static_cast<int>(MainElement::kBackground), 1);
  // The enum values are fixed to the painting table's row numbers, so inserting an element in the
  // middle shifts them and fails here first.
  EXPECT_EQ(static_cast<int>(MainElement::kComponentRows), 20);
  EXPECT_EQ(static_cast<int>(MainElement::kFootnote), 26);
  // Nothing is hovered and the view is idle, so no sheen step and no hover colours appear.
  const DrawList list = layout_main_window(ready_view(), HoverLevels{});
  const std::vector<ExpectedOp> expected = expected_idle_ops();
  // Asserting the size first keeps the indexing of list.ops in the loop in range.
  ASSERT_EQ(list.ops.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    EXPECT_EQ(list.ops[i].element, static_cast<int>(expected[i].element));
    EXPECT_EQ(kind_of(list.ops[i]), expected[i].kind);
    // step_bounds reads the rectangle of whichever shape the step holds, so one comparison covers
    // fills, boxes, texts and images.
    EXPECT_EQ(step_bounds(list.ops[i]), expected[i].rect);
  }
}

TEST(MainLayoutTest, TheSheenFollowsTheBadgeWhileTheIntroRuns) {
  MainView view = ready_view();
  // A nonzero intro_tick starts the badge intro, which inserts exactly one bitmap step right after
  // the badge box.
  view.intro_tick = 3;
  const DrawList list = layout_main_window(view, HoverLevels{});
  ASSERT_EQ(list.ops.size(), expected_idle_ops().size() + 1);
  EXPECT_EQ(list.ops[2].element, static_cast<int>(MainElement::kNameBadge));
  EXPECT_EQ(list.ops[3].element, static_cast<int>(MainElement::kBadgeSheen));
  const auto& sheen = std::get<BitmapStep>(list.ops[3].shape);
  // The sheen is the badge {290, 5, 430, 29} inset by one pixel on each side, which makes it 138
  // wide and 22 tall.
  EXPECT_EQ(step_bounds(list.ops[3]), (Rect{291, 6, 429, 28}));
  // Four bytes per pixel over 138 × 22 pixels: 12144 bytes.
  EXPECT_EQ(sheen.bgr0.size(), 138u * 22u * 4u);
  // The clip keeps the badge's right and bottom edges (430, 29) while its left and top are inset,
  // so the clip differs from the bitmap's own bounds.
  EXPECT_EQ(sheen.clip, (Rect{291, 6, 430, 29}));
  EXPECT_EQ(sheen.clip_corner, 4);
}

struct TextCase {
  MainElement element;
  std::string text;
  int size;
  int weight;
  TextAlign align;
  Rgb colour;
};

TEST(MainLayoutTest, TextsCarryTheirWordsAndStyles) {
  const MainView view = ready_view();
  const DrawList list = layout_main_window(view, HoverLevels{});
  using E = MainElement;
  // Fixed strings such as the badge name and the card labels come from the layout itself. The
  // others must be copied from the view's fields, and ready_view makes each of them distinct.
  const TextCase cases[] = {
      {E::kBadgeText, "VelmoQen工作台", 12, 700, TextAlign::kCentre, rgb_hex(0xFFFFFF)},
      {E::kCloseButton, "×", 17, 400, TextAlign::kCentre, Rgb{215, 215, 215}},
      {E::kHeaderText, view.header_text, 13, 600, TextAlign::kLeft, rgb_hex(0xF5F5F5)},
      {E::kVersionChip, view.version_chip, 11, 500, TextAlign::kCentre, rgb_hex(0xF2F2F2)},
      {E::kTitle, view.title, 18, 650, TextAlign::kLeft, rgb_hex(0xF5F5F5)},
      {E::kDescription, view.description, 12, 400, TextAlign::kLeft, rgb_hex(0xAAAAAA)},
      {E::kLocationLabel, "安装位置", 12, 600, TextAlign::kLeft, rgb_hex(0xE6E6E6)},
      {E::kPathText, view.location_text, 12, 400, TextAlign::kLeft, rgb_hex(0xD2D2D2)},
      {E::kChooseDirectoryButton, "选择目录", 11, 600, TextAlign::kCentre, Rgb{230, 230, 230}},
      {E::kCardLabel, "组件检测", 12, 600, TextAlign::kLeft, rgb_hex(0xE6E6E6)},
      {E::kStatusLine, view.status_line, 12, 400, TextAlign::kLeft, rgb_hex(0xE0E0E0)},
      {E::kSecondaryButton, view.secondary_label, 12, 600, TextAlign::kCentre, Rgb{225, 225, 225}},
      {E::kPrimaryButton, view.primary_label, 12, 700, TextAlign::kCentre, rgb_hex(0xFFFFFF)},
      {E::kFootnote, view.footnote, 11, 400, TextAlign::kLeft, rgb_hex(0x969696)},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    // only_step looks up the text step for the element. Asserting non-null ends the case before
    // the dereferences below.
    const TextStep* text = only_step<TextStep>(list, c.element);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->utf8, c.text);
    EXPECT_EQ(text->size, c.size);
    EXPECT_EQ(text->weight, c.weight);
    EXPECT_EQ(text->align, c.align);
    EXPECT_EQ(text->colour, c.colour);
  }
}

TEST(MainLayoutTest, ComponentRowsShowTheirIconLabelAndColouredStatus) {
  const MainView view = ready_view();
  const DrawList list = layout_main_window(view, HoverLevels{});
  const std::vector<const DrawOp*> rows = ops_of(list, MainElement::kComponentRows);
  // 18 steps are six rows of three: icon, label and status.
  ASSERT_EQ(rows.size(), 18u);
  const ImageId images[] = {ImageId::kIconOk, ImageId::kIconOk,      ImageId::kIconOk,
                            ImageId::kIconOk, ImageId::kIconMissing, ImageId::kIconPending};
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    // A row's steps are consecutive, so row i occupies 3i, 3i+1 and 3i+2. std::get throws if the
    // step holds another shape, which fails the test.
    const auto& icon = std::get<ImageStep>(rows[3 * i]->shape);
    EXPECT_EQ(icon.image, images[i]);
    EXPECT_EQ(icon.source_width, 18);
    EXPECT_EQ(icon.source_height, 18);
    // The 18×18 source is drawn into an 18×18 rectangle (see expected_idle_ops), so scaling stays
    // off.
    EXPECT_FALSE(icon.smooth_scaling);
    const auto& label = std::get<TextStep>(rows[3 * i + 1]->shape);
    EXPECT_EQ(label.utf8, view.rows[i].label);
    EXPECT_EQ(label.size, 14);
    EXPECT_EQ(label.weight, 500);
    EXPECT_EQ(label.colour, rgb_hex(0xDCDCDC));
    const auto& status = std::get<TextStep>(rows[3 * i + 2]->shape);
    EXPECT_EQ(status.utf8, view.rows[i].status);
    EXPECT_EQ(status.size, 13);
    EXPECT_EQ(status.weight, 400);
    // Only the status text takes the row's own colour; labels share one fixed colour.
    EXPECT_EQ(status.colour, view.rows[i].colour);
  }
}

TEST(MainLayoutTest, FixedBoxesHaveTheirColours) {
  const DrawList list = layout_main_window(ready_view(), HoverLevels{});
  struct BoxCase {
    MainElement element;
    Rgb fill;
    Rgb border;
    int corner;
  };
  // The progress track and fill use the same colour for fill and border.
  const BoxCase cases[] = {
      {MainElement::kVersionChip, rgb_hex(0x2D2D30), rgb_hex(0x4B4B4E), 3},
      {MainElement::kLocationCard, rgb_hex(0x252526), rgb_hex(0x3C3C3C), 4},
      {MainElement::kComponentsCard, rgb_hex(0x252526), rgb_hex(0x3C3C3C), 4},
      {MainElement::kProgressTrack, rgb_hex(0x333333), rgb_hex(0x333333), 3},
      {MainElement::kProgressFill, rgb_hex(0x007ACC), rgb_hex(0x007ACC), 2},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.element));
    const RoundedBoxStep* box = only_step<RoundedBoxStep>(list, c.element);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->fill, c.fill);
    EXPECT_EQ(box->border, c.border);
    EXPECT_EQ(box->corner, c.corner);
  }
  // The header strip is the band {0, 34, 720, 76} plus a one-pixel line along its bottom, {0, 75,
  // 720, 76}. The two are told apart by order.
  const std::vector<const DrawOp*> strip = ops_of(list, MainElement::kHeaderStrip);
  ASSERT_EQ(strip.size(), 2u);
  EXPECT_EQ(std::get<FillStep>(strip[0]->shape).colour, rgb_hex(0x252526));
  EXPECT_EQ(std::get<FillStep>(strip[1]->shape).colour, rgb_hex(0x333333));
  EXPECT_EQ(only_step<FillStep>(list, MainElement::kBackground)->colour, rgb_hex(0x1E1E1E));
  EXPECT_EQ(only_step<FillStep>(list, MainElement::kTitleBar)->colour, rgb_hex(0x3C3C3C));
  EXPECT_EQ(only_step<FillStep>(list, MainElement::kSeparator)->colour, rgb_hex(0x373739));
}

// What each button should look like at a hover level, from the window's
// colour formulas.
struct ButtonLook {
  Rgb fill;
  Rgb border;
  Rgb label;
};

// Each channel is linear in the eased level e. For example, the primary fill runs from {14, 99,
// 156} at e = 0 to {18, 117, 178} at e = 1, and the close fill runs from 60 grey to {178, 45, 40}.
ButtonLook expected_look(Button button, double h) {
  const double e = expected_ease(h);
  switch (button) {
    case Button::kClose: {
      const Rgb label = expected_colour(215 + 40 * e, 215 + 40 * e, 215 + 40 * e);
      return {expected_colour(60 + 118 * e, 60 - 15 * e, 60 - 20 * e), {}, label};
    }
    case Button::kChooseDirectory:
      return {expected_colour(45 + 7 * e, 45 + 13 * e, 48 + 16 * e),
              expected_colour(76 + 2 * e, 76 + 50 * e, 80 + 75 * e),
              expected_colour(230 + 20 * e, 230 + 20 * e, 230 + 20 * e)};
    case Button::kSecondary:
      return {expected_colour(45 + 7 * e, 45 + 12 * e, 48 + 14 * e),
              expected_colour(62 + 18 * e, 62 + 56 * e, 64 + 77 * e),
              expected_colour(225 + 25 * e, 225 + 25 * e, 225 + 25 * e)};
    case Button::kPrimary:
      return {expected_colour(14 + 4 * e, 99 + 18 * e, 156 + 22 * e),
              expected_colour(17 + 40 * e, 119 + 32 * e, 187 + 20 * e), Rgb{255, 255, 255}};
  }
  // Reached only for a value outside the four enumerators.
  return {};
}

MainElement element_of(Button button) {
  switch (button) {
    case Button::kClose:
      return MainElement::kCloseButton;
    case Button::kChooseDirectory:
      return MainElement::kChooseDirectoryButton;
    case Button::kSecondary:
      return MainElement::kSecondaryButton;
    case Button::kPrimary:
      return MainElement::kPrimaryButton;
  }
  return MainElement::kBackground;
}

// The look the layout gave a button: box or plain fill, and its label.
ButtonLook drawn_look(const DrawList& list, Button button) {
  const MainElement element = element_of(button);
  ButtonLook look;
  if (const auto* fill = only_step<FillStep>(list, element)) {
    look.fill = fill->colour;
  }
  if (const auto* box = only_step<RoundedBoxStep>(list, element)) {
    look.fill = box->fill;
    look.border = box->border;
  }
  if (const auto* text = only_step<TextStep>(list, element)) {
    look.label = text->colour;
  }
  return look;
}

struct HoverCase {
  const char* name;
  Button button;
  float level;
};

class MainLayoutHoverTest : public testing::TestWithParam<HoverCase> {};

// Only the hovered button changes; the others keep their resting colours.
TEST_P(MainLayoutHoverTest, HoveredButtonFollowsItsFormula) {
  const HoverCase& c = GetParam();
  HoverLevels hover;
  // Only one button gets a level; every other button stays at 0.
  hover[c.button] = c.level;
  const DrawList list = layout_main_window(ready_view(), hover);
  for (Button button :
       {Button::kClose, Button::kChooseDirectory, Button::kSecondary, Button::kPrimary}) {
    SCOPED_TRACE(static_cast<int>(button));
    // The level is clamped to [0, 1] before the formula, so the 1.5 case expects the same look as
    // full hover.
    const double h = button == c.button ? std::clamp(static_cast<double>(c.level), 0.0, 1.0) : 0;
    const ButtonLook expected = expected_look(button, h);
    const ButtonLook drawn = drawn_look(list, button);
    EXPECT_EQ(drawn.fill, expected.fill);
    EXPECT_EQ(drawn.border, expected.border);
    EXPECT_EQ(drawn.label, expected.label);
  }
}

// Each case is named by its name field, so a failure shows which button and level broke.
INSTANTIATE_TEST_SUITE_P(
    Levels,
    MainLayoutHoverTest,
    testing::Values(HoverCase{"PrimaryHalf", Button::kPrimary, 0.5f},
                    HoverCase{"PrimaryThreeSteps", Button::kPrimary, 0.42f},
                    HoverCase{"PrimaryFull", Button::kPrimary, 1.0f},
                    HoverCase{"CloseHalf", Button::kClose, 0.5f},
                    HoverCase{"CloseFull", Button::kClose, 1.0f},
                    HoverCase{"ChooseDirectoryOneStep", Button::kChooseDirectory, 0.14f},
                    HoverCase{"ChooseDirectoryFull", Button::kChooseDirectory, 1.0f},
                    HoverCase{"SecondaryHalf", Button::kSecondary, 0.5f},
                    HoverCase{"SecondaryAboveOneIsClamped", Button::kSecondary, 1.5f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainLayoutTest, PathBoxBorderLightsWithTheChooseDirectoryButton) {
  for (float level : {0.0f, 0.28f, 0.5f, 0.7f, 1.0f}) {
    SCOPED_TRACE(level);
    HoverLevels hover;
    hover[Button::kChooseDirectory] = level;
    const DrawList list = layout_main_window(ready_view(), hover);
    // Path box glow follows the choose-directory hover at 0.65 of its eased strength. At level 0,
    // k = 0 gives {55, 55, 57}, the same border the busy test expects.
    const double k = std::min(1.0, 0.65 * expected_ease(level));
    const RoundedBoxStep* box = only_step<RoundedBoxStep>(list, MainElement::kPathBox);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->fill, rgb_hex(0x1E1E1E));
    EXPECT_EQ(box->border, expected_colour(55 + 11 * k, 55 + 36 * k, 57 + 50 * k));
  }
}

// A busy window ignores the pointer: fully hovered buttons still show the
// disabled colours, and the path box does not light up.
TEST(MainLayoutTest, BusyButtonsShowDisabledColoursWhateverTheHover) {
  // Busy with every level at 1.0: any hover leaking through would change the colours below.
  const DrawList list = layout_main_window(busy_view(false), all_hovered());
  struct DisabledCase {
    Button button;
    ButtonLook look;
  };
  // Fixed disabled colours that don't depend on the hover level.
  const DisabledCase cases[] = {
      {Button::kClose, {rgb_hex(0x3C3C3C), {}, rgb_hex(0x828282)}},
      {Button::kChooseDirectory, {rgb_hex(0x28282A), rgb_hex(0x37373A), rgb_hex(0x919194)}},
      {Button::kSecondary, {rgb_hex(0x28282A), rgb_hex(0x363639), rgb_hex(0x8C8C8F)}},
      {Button::kPrimary, {rgb_hex(0x244359), rgb_hex(0x2F546C), rgb_hex(0x91AABD)}},
  };
  for (const DisabledCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.button));
    const ButtonLook drawn = drawn_look(list, c.button);
    EXPECT_EQ(drawn.fill, c.look.fill);
    EXPECT_EQ(drawn.border, c.look.border);
    EXPECT_EQ(drawn.label, c.look.label);
  }
  // The path box border stays at its k = 0 value when busy.
  EXPECT_EQ(only_step<RoundedBoxStep>(list, MainElement::kPathBox)->border, (Rgb{55, 55, 57}));
}

TEST(MainLayoutTest, InactivePrimaryIgnoresHoverOnAnIdleScreen) {
  MainView view = ready_view();
  view.primary_active = false;
  // An inactive primary on an idle screen gets the same colours as the busy primary.
  const ButtonLook drawn = drawn_look(layout_main_window(view, all_hovered()), Button::kPrimary);
  EXPECT_EQ(drawn.fill, rgb_hex(0x244359));
  EXPECT_EQ(drawn.border, rgb_hex(0x2F546C));
  EXPECT_EQ(drawn.label, rgb_hex(0x91AABD));
}

// nullopt: no fill step at all.
std::optional<Rect> progress_fill(const MainView& view) {
  const DrawList list = layout_main_window(view, HoverLevels{});
  const std::vector<const DrawOp*> ops = ops_of(list, MainElement::kProgressFill);
  if (ops.empty()) {
    return std::nullopt;
  }
  // Uses EXPECT because this helper returns a value. Extra fill steps are reported and the first
  // one is still returned.
  EXPECT_EQ(ops.size(), 1u);
  return std::get<RoundedBoxStep>(ops[0]->shape).rect;
}

struct DeterminateCase {
  int32_t progress;
  std::optional<int> right;  // nullopt: not drawn
};

// Worked example for 37: 54 + 37 * 612 / 100 = 54 + 226 = 280. 150 is capped to 100 and gives 666.
// For 0 and below no fill step is drawn.
TEST(MainLayoutTest, DeterminateFillGrowsWithProgress) {
  // Right edges by hand: 54 + min(p, 100) * 612 / 100, integer division.
  const DeterminateCase cases[] = {
      {37, 280}, {1, 60}, {99, 659}, {100, 666}, {150, 666}, {0, std::nullopt}, {-5, std::nullopt},
  };
  for (const DeterminateCase& c : cases) {
    SCOPED_TRACE(c.progress);
    MainView view = ready_view();
    view.progress = c.progress;
    // A sweep value is set to show it has no effect unless installing.
    view.install_sweep = 300;  // ignored outside installing
    const std::optional<Rect> fill = progress_fill(view);
    if (!c.right) {
      EXPECT_FALSE(fill.has_value());
      continue;
    }
    ASSERT_TRUE(fill.has_value());
    EXPECT_EQ(*fill, (Rect{54, 470, *c.right, 476}));
  }
}

struct SweepCase {
  uint32_t sweep;
  std::optional<std::pair<int, int>> span;  // nullopt: not drawn
};

// While installing a segment runs along the track; with s = sweep mod 730 it
// spans max(s, 118) - 64 .. min(s, 612) + 54 (edges worked out by hand).
TEST(MainLayoutTest, InstallingSweepsASegmentThatWraps) {
  // Worked example for sweep 300: max(300, 118) - 64 = 236 and min(300, 612) + 54 = 354. Sweep 0
  // gives 54..54, which is empty and not drawn, and so does 730. 1760 mod 730 = 300, which repeats
  // the 300 case.
  const SweepCase cases[] = {
      {0, std::nullopt},          {5, std::pair{54, 59}},      {118, std::pair{54, 172}},
      {300, std::pair{236, 354}}, {612, std::pair{548, 666}},  {700, std::pair{636, 666}},
      {729, std::pair{665, 666}}, {730, std::nullopt},         {735, std::pair{54, 59}},
      {1460, std::nullopt},       {1760, std::pair{236, 354}},
  };
  for (const SweepCase& c : cases) {
    SCOPED_TRACE(c.sweep);
    MainView view = busy_view(true);
    // Ignored while installing: the sweep alone decides the fill.
    view.progress = 37;  // the determinate bar does not apply while installing
    view.install_sweep = c.sweep;
    const std::optional<Rect> fill = progress_fill(view);
    if (!c.span) {
      EXPECT_FALSE(fill.has_value());
      continue;
    }
    ASSERT_TRUE(fill.has_value());
    EXPECT_EQ(*fill, (Rect{c.span->first, 470, c.span->second, 476}));
  }
}

// The keyboard's ring: four bars of the ring's colour inside the focused
// button, drawn last so nothing covers them; without focus not one step
// more than the mouse's window.
class FocusRingTest : public testing::TestWithParam<Button> {};

TEST_P(FocusRingTest, FourBarsInsideTheFocusedButtonDrawnLast) {
  MainView view = ready_view();
  // The same view without a focus ring gives the step count the ring is measured against.
  const DrawList plain = layout_main_window(view, HoverLevels{});
  view.focus_ring = GetParam();
  view.focus_ring_colour = rgb_hex(0x00FF00);
  const DrawList ringed = layout_main_window(view, HoverLevels{});
  // Exactly four extra steps, all at the end, so nothing painted later can cover them.
  ASSERT_EQ(ringed.ops.size(), plain.ops.size() + 4);
  const Rect button = button_rect(GetParam());
  // Starts inverted (left at the right edge, top at the bottom edge), so the first bar's min/max
  // replaces every edge with its own.
  Rect covered{button.right, button.bottom, button.left, button.top};
  for (size_t i = plain.ops.size(); i < ringed.ops.size(); ++i) {
    const DrawOp& op = ringed.ops[i];
    EXPECT_EQ(op.element, static_cast<int>(MainElement::kFocusRing));
    const auto* bar = std::get_if<FillStep>(&op.shape);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->colour, rgb_hex(0x00FF00));
    // Every bar lies within the button shrunk by kFocusRingInset on each side.
    EXPECT_GE(bar->rect.left, button.left + kFocusRingInset);
    EXPECT_GE(bar->rect.top, button.top + kFocusRingInset);
    EXPECT_LE(bar->rect.right, button.right - kFocusRingInset);
    EXPECT_LE(bar->rect.bottom, button.bottom - kFocusRingInset);
    // Each bar is kFocusRingWidth thick in one direction: a vertical or a horizontal side of the
    // ring.
    EXPECT_TRUE(bar->rect.right - bar->rect.left == kFocusRingWidth ||
                bar->rect.bottom - bar->rect.top == kFocusRingWidth);
    covered = {std::min(covered.left, bar->rect.left), std::min(covered.top, bar->rect.top),
               std::max(covered.right, bar->rect.right),
               std::max(covered.bottom, bar->rect.bottom)};
  }
  // The bars close around the button's inside.
  EXPECT_EQ(covered.left, button.left + kFocusRingInset);
  // Together with the other three edges, this shows that the four bars' union exactly fills the
  // inset rectangle, so no side is missing.
  EXPECT_EQ(covered.top, button.top + kFocusRingInset);
  EXPECT_EQ(covered.right, button.right - kFocusRingInset);
  EXPECT_EQ(covered.bottom, button.bottom - kFocusRingInset);
}

INSTANTIATE_TEST_SUITE_P(Buttons,
                         FocusRingTest,
                         testing::Values(Button::kClose,
                                         Button::kChooseDirectory,
                                         Button::kSecondary,
                                         Button::kPrimary));

// The integer midpoint of each button's rectangle must hit that button, so drawing and hit testing
// share one geometry.
TEST(ButtonRectTest, IsWhereEachButtonIsHit) {
  for (Button button :
       {Button::kClose, Button::kChooseDirectory, Button::kSecondary, Button::kPrimary}) {
    const Rect r = button_rect(button);
    EXPECT_EQ(click_target((r.left + r.right) / 2, (r.top + r.bottom) / 2), button);
  }
}

}  // namespace
}  // namespace velmo
