// What a screen reader is told about the two windows: the elements, their
// names, roles and rectangles, which buttons it may press, and which text
// changes it hears.
#include "layout/accessible_tree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "draw_list_probe.h"
#include "layout/dpi_scale.h"
#include "layout/main_layout.h"
#include "screen/buttons_acting.h"
#include "screen/main_view_builder.h"
#include "ui_test_state.h"

namespace velmo {
namespace {

using R = AccessibleRole;

// Title handed to every tree builder; the window element (node 0) must carry it as its name, in
// both the main and the startup tree.
constexpr char kTreeTestTitle[] = "窗口标题";
// In the order close, choose directory, secondary, primary: every click would act, so tests not
// about enabling see all four buttons enabled.
constexpr ButtonsActing kAllActing = {true, true, true, true};

// Fills every text the main window shows, with row i labelled "label i" and "status i" so row
// names can be predicted; tests copy it and change single fields.
MainView worded_view() {
  MainView view;
  view.header_text = "准备安装";
  view.version_chip = "目标版本  v2.3.4";
  view.title = "环境检测完成";
  view.description = "当前电脑未安装工作台，将下载缺少的组件后完成安装。";
  view.location_text = "D:\\VelmoQen工作台";
  for (size_t i = 0; i < view.rows.size(); ++i) {
    view.rows[i] = ComponentRow{IconState::kOk, "label " + std::to_string(i),
                                "status " + std::to_string(i), Rgb{}};
  }
  view.status_line = "检测完成 · 发现 2 项需要安装";
  view.secondary_label = "重新检测";
  view.primary_label = "开始安装";
  view.primary_active = true;
  view.footnote = "只下载当前电脑缺少的组件。";
  view.progress = 64;
  return view;
}

// One expected element: its role, the index of its parent within the same vector
// (kNoAccessibleParent for the window), its rectangle at 96 DPI and whether changes to it are
// announced.
struct ExpectedNode {
  R role;
  size_t parent;
  Rect rect;
  LiveSetting live;
};

// Reading order with the rectangles of the window's design (96 DPI): the
// texts' boxes, the rows from their icon to the end of their status, the
// progress bar's track and the buttons' hit rectangles.
std::vector<ExpectedNode> expected_main_nodes() {
  constexpr size_t kNone = kNoAccessibleParent;
  constexpr LiveSetting kOff = LiveSetting::kOff;
  constexpr LiveSetting kPolite = LiveSetting::kPolite;
  // Vector position is the node index, so the k...Node constants below depend on this order; only
  // the title (index 4) and, later, the status line are polite. The list's bottom 258 + 5 * 34 +
  // 36 = 464 is five row steps of 34 plus the last row's own 36-pixel height.
  std::vector<ExpectedNode> nodes = {
      {R::kWindow, kNone, {0, 0, 720, 620}, kOff},
      {R::kButton, 0, kCloseButtonRect, kOff},
      {R::kText, 0, {28, 34, 250, 76}, kOff},
      {R::kText, 0, {566, 44, 692, 66}, kOff},
      {R::kText, 0, {30, 92, 690, 123}, kPolite},
      {R::kText, 0, {30, 123, 690, 148}, kOff},
      {R::kText, 0, {154, 163, 554, 195}, kOff},
      {R::kButton, 0, kChooseDirectoryRect, kOff},
      {R::kList, 0, {58, 258, 658, 258 + 5 * 34 + 36}, kOff},
  };
  // Each row hangs under the list (index 8) and is 36 high; with six rows they take indices 9 to
  // 14, which puts the progress bar at 15 as kProgressNode says.
  for (int row = 0; row < kComponentRowCount; ++row) {
    const int top = component_row_top(row);
    nodes.push_back({R::kListItem, 8, {58, top, 658, top + 36}, kOff});
  }
  nodes.push_back({R::kProgressBar, 0, {52, 468, 668, 478}, kOff});
  nodes.push_back({R::kText, 0, {30, 504, 455, 530}, kPolite});
  nodes.push_back({R::kButton, 0, kSecondaryButtonRect, kOff});
  nodes.push_back({R::kButton, 0, kPrimaryButtonRect, kOff});
  nodes.push_back({R::kText, 0, {30, 588, 690, 614}, kOff});
  return nodes;
}

// Indices into the main tree, from the table above.
constexpr size_t kCloseNode = 1;
// Must match the positions in expected_main_nodes(); inserting an element there shifts every index
// after it.
constexpr size_t kTitleNode = 4;
constexpr size_t kChooseNode = 7;
constexpr size_t kListNode = 8;
constexpr size_t kFirstRowNode = 9;
constexpr size_t kProgressNode = 15;
constexpr size_t kStatusNode = 16;
constexpr size_t kSecondaryNode = 17;
constexpr size_t kPrimaryNode = 18;
constexpr size_t kFootnoteNode = 19;

// The size is asserted first so the loop never indexes past the tree; the index is streamed into
// each failure so a mismatch names its node.
TEST(AccessibleTreeTest, MainWindowElementsInReadingOrderWhereTheyAreDrawn) {
  const AccessibleTree tree = main_accessible_tree(kTreeTestTitle, worded_view(), kAllActing);
  const std::vector<ExpectedNode> expected = expected_main_nodes();
  ASSERT_EQ(tree.nodes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tree.nodes[i].role, expected[i].role) << i;
    EXPECT_EQ(tree.nodes[i].parent, expected[i].parent) << i;
    EXPECT_EQ(tree.nodes[i].rect, expected[i].rect) << i;
    EXPECT_EQ(tree.nodes[i].live, expected[i].live) << i;
  }
}

// Every text element is a text the layout draws, with that text at that
// place; the icons, the badge and the other pictures have no element.
TEST(AccessibleTreeTest, TextsAreTheDrawnTextsAndNoImageIsAnElement) {
  const MainView view = worded_view();
  const AccessibleTree tree = main_accessible_tree(kTreeTestTitle, view, kAllActing);
  const DrawList list = layout_main_window(view, HoverLevels{});
  for (const AccessibleNode& node : tree.nodes) {
    if (node.role != R::kText) {
      continue;
    }
    // Any one matching text step is enough, so drawn stays true once found; both the string and
    // the box must match.
    bool drawn = false;
    for (const DrawOp& op : list.ops) {
      const auto* text = std::get_if<TextStep>(&op.shape);
      drawn = drawn || (text != nullptr && text->utf8 == node.name && text->rect == node.rect);
    }
    EXPECT_TRUE(drawn) << node.name;
  }
  // No element may share an image step's bounds, which keeps icons, badges and pictures out of the
  // tree.
  for (const DrawOp& op : list.ops) {
    if (std::holds_alternative<ImageStep>(op.shape)) {
      for (const AccessibleNode& node : tree.nodes) {
        EXPECT_NE(node.rect, step_bounds(op)) << node.name;
      }
    }
  }
}

TEST(AccessibleTreeTest, NamesTheWindowRowsAndButtonsAsTheyRead) {
  const MainView view = worded_view();
  const AccessibleTree tree = main_accessible_tree(kTreeTestTitle, view, kAllActing);
  EXPECT_EQ(tree.nodes[0].name, kTreeTestTitle);
  EXPECT_EQ(tree.nodes[kListNode].name, "组件检测");
  for (int row = 0; row < kComponentRowCount; ++row) {
    // A row reads as its label and status joined by a full-width colon, e.g. "label 2：status 2".
    EXPECT_EQ(tree.nodes[kFirstRowNode + row].name,
              "label " + std::to_string(row) + "：status " + std::to_string(row));
  }
  // The close button's name is a fixed string, unlike the three buttons below that take theirs
  // from a drawn label.
  EXPECT_EQ(tree.nodes[kCloseNode].name, "关闭");
  // The other buttons are named by the label drawn on them.
  const DrawList list = layout_main_window(view, HoverLevels{});
  const struct {
    size_t node;
    MainElement element;
  } labelled[] = {{kChooseNode, MainElement::kChooseDirectoryButton},
                  {kSecondaryNode, MainElement::kSecondaryButton},
                  {kPrimaryNode, MainElement::kPrimaryButton}};
  for (const auto& b : labelled) {
    const TextStep* label = test::only_step<TextStep>(list, b.element);
    // Stops this case before a null label would be dereferenced.
    ASSERT_NE(label, nullptr) << b.node;
    EXPECT_EQ(tree.nodes[b.node].name, label->utf8) << b.node;
    // Together with the first test, this requires each label's text box to coincide with the
    // button's hit rectangle.
    EXPECT_EQ(tree.nodes[b.node].rect, label->rect) << b.node;
  }
  EXPECT_EQ(tree.nodes[kStatusNode].name, view.status_line);
  EXPECT_EQ(tree.nodes[kTitleNode].name, view.title);
}

// A Ready screen that is waiting on a recheck step; the table below expects only the close button
// to act there.
UiState waiting_for_check() {
  UiState state = test::checked_state(Screen::Ready, test::kNotInstalled);
  state.step = WindowStep{WindowStepKind::kRecheck};
  return state;
}

struct EnabledCase {
  const char* name;
  UiState state;
  // close, choose directory, secondary, primary
  ButtonsActing enabled;
};

// A button is enabled, and may take the focus, exactly when a click on it
// would act: the buttons of each screen, from the real screen logic.
TEST(AccessibleTreeTest, ButtonsAreEnabledWhereAClickActs) {
  // Expected enabling per screen: nothing acts while downloading or installing, and the primary
  // button is inert after a failure.
  const EnabledCase cases[] = {
      {"ready", test::checked_state(Screen::Ready, test::kNotInstalled), {true, true, true, true}},
      {"downloading",
       test::checked_state(Screen::Downloading, test::kNotInstalled),
       {false, false, false, false}},
      {"installing",
       test::checked_state(Screen::InstallInProgress, test::kNotInstalled),
       {false, false, false, false}},
      {"waiting for a check", waiting_for_check(), {true, false, false, false}},
      {"failed",
       test::checked_state(Screen::Failed, test::kNotInstalled),
       {true, true, true, false}},
      {"finished", test::checked_state(Screen::Finished, test::kCurrent), {true, true, true, true}},
  };
  // Ordered so that position b holds the node of Button b, which the check at 756 confirms.
  const size_t button_nodes[] = {kCloseNode, kChooseNode, kSecondaryNode, kPrimaryNode};
  for (const EnabledCase& c : cases) {
    // The view and the acting flags both come from the real screen logic for this state, so the
    // tree is tested against what a click would actually do.
    const MainView view = build_main_view(c.state, TextInputs{});
    const AccessibleTree tree = main_accessible_tree(kTreeTestTitle, view, buttons_acting(c.state));
    for (size_t b = 0; b < kButtonCount; ++b) {
      const AccessibleNode& node = tree.nodes[button_nodes[b]];
      EXPECT_EQ(node.button, static_cast<Button>(b)) << c.name;
      EXPECT_EQ(node.enabled, c.enabled[b]) << c.name << " button " << b;
      // Focusability must follow enabling exactly.
      EXPECT_EQ(node.focusable, c.enabled[b]) << c.name << " button " << b;
    }
  }
}

TEST(AccessibleTreeTest, FocusFollowsTheRingOnlyOnAnActingButton) {
  MainView view = worded_view();
  // Without a focus ring no element has focus.
  EXPECT_EQ(accessible_focus(main_accessible_tree(kTreeTestTitle, view, kAllActing)), std::nullopt);

  view.focus_ring = Button::kSecondary;
  const AccessibleTree focused = main_accessible_tree(kTreeTestTitle, view, kAllActing);
  EXPECT_EQ(accessible_focus(focused), kSecondaryNode);
  size_t focused_count = 0;
  for (const AccessibleNode& node : focused.nodes) {
    focused_count += node.focused ? 1 : 0;
  }
  // Exactly one node carries the focused flag, the ringed button.
  EXPECT_EQ(focused_count, 1u);

  // The same ring on a button whose click would not act gives no focus at all.
  const ButtonsActing secondary_inert = {true, true, false, true};
  EXPECT_EQ(accessible_focus(main_accessible_tree(kTreeTestTitle, view, secondary_inert)),
            std::nullopt);
}

// The bar tells its percentage, clamped as drawn, except while it sweeps.
TEST(AccessibleTreeTest, ProgressValueUnlessTheBarSweeps) {
  // Values above 100 read as 100 and below 0 as 0; while installing the bar sweeps and reports no
  // value, even at 64.
  const struct {
    int32_t progress;
    bool installing;
    std::optional<int> value;
  } cases[] = {{0, false, 0},     {64, false, 64}, {100, false, 100},
               {140, false, 100}, {-5, false, 0},  {64, true, std::nullopt}};
  for (const auto& c : cases) {
    MainView view = worded_view();
    view.progress = c.progress;
    view.installing = c.installing;
    const AccessibleTree tree = main_accessible_tree(kTreeTestTitle, view, kAllActing);
    EXPECT_EQ(tree.nodes[kProgressNode].range_value, c.value) << c.progress << " " << c.installing;
  }
}

TEST(AccessibleTreeTest, NavigatesParentsChildrenAndSiblings) {
  const AccessibleTree tree = main_accessible_tree(kTreeTestTitle, worded_view(), kAllActing);
  const size_t last_row = kFirstRowNode + kComponentRowCount - 1;
  // The window is the root and has no parent.
  EXPECT_EQ(accessible_parent(tree, 0), std::nullopt);
  EXPECT_EQ(accessible_parent(tree, kFirstRowNode), kListNode);
  EXPECT_EQ(accessible_parent(tree, kPrimaryNode), 0u);
  EXPECT_EQ(first_accessible_child(tree, 0), kCloseNode);
  EXPECT_EQ(last_accessible_child(tree, 0), kFootnoteNode);
  EXPECT_EQ(first_accessible_child(tree, kListNode), kFirstRowNode);
  EXPECT_EQ(last_accessible_child(tree, kListNode), last_row);
  EXPECT_EQ(first_accessible_child(tree, kPrimaryNode), std::nullopt);
  // Siblings skip over the list's rows, so the list's next sibling is the progress bar.
  EXPECT_EQ(next_accessible_sibling(tree, kListNode), kProgressNode);
  EXPECT_EQ(next_accessible_sibling(tree, kFirstRowNode), kFirstRowNode + 1);
  EXPECT_EQ(next_accessible_sibling(tree, last_row), std::nullopt);
  EXPECT_EQ(next_accessible_sibling(tree, kFootnoteNode), std::nullopt);
  EXPECT_EQ(previous_accessible_sibling(tree, kProgressNode), kListNode);
  // The first row starts its own sibling run under the list, so it has no previous sibling.
  EXPECT_EQ(previous_accessible_sibling(tree, kFirstRowNode), std::nullopt);
  EXPECT_EQ(previous_accessible_sibling(tree, kCloseNode), std::nullopt);
  EXPECT_EQ(next_accessible_sibling(tree, 0), std::nullopt);
  // An index one past the last node answers nullopt rather than reading outside the tree.
  EXPECT_EQ(accessible_parent(tree, tree.nodes.size()), std::nullopt);
}

// Points in client pixels at the window's DPI land on the element drawn
// there at that DPI.
TEST(AccessibleTreeTest, FindsTheElementAtAPointAtEachDpi) {
  const AccessibleTree tree = main_accessible_tree(kTreeTestTitle, worded_view(), kAllActing);
  // Adding 17 to the row's top gives a point in the middle of the 36-pixel row.
  const int row_two_middle = component_row_top(2) + 17;
  // Coordinates scale with DPI: 144 DPI is 1.5 times 96, so (900, 825) is (600, 550) scaled and
  // still the primary button, while (600, 825) at 96 DPI lies below the 620-pixel window. A point
  // on no child, such as (5, 300), yields the window itself (node 0). x = 719 is inside the close
  // button but 720 is outside the window, so its right edge is exclusive; at 192 DPI, 1439 is the
  // last pixel column of that same 719.
  const struct {
    int dpi;
    int x;
    int y;
    std::optional<size_t> node;
  } cases[] = {
      {96, 600, 550, kPrimaryNode},
      {144, 900, 825, kPrimaryNode},
      {96, 600, 825, std::nullopt},
      {144, 300, scale_to_dpi(row_two_middle, 144), kFirstRowNode + 2},
      {96, 300, row_two_middle, kFirstRowNode + 2},
      {96, 5, 300, 0u},
      {96, 719, 0, kCloseNode},
      {96, 720, 0, std::nullopt},
      {192, 1439, 0, kCloseNode},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accessible_element_at(tree, c.x, c.y, c.dpi), c.node)
        << c.dpi << " " << c.x << "," << c.y;
  }
}

// Only live nodes whose words changed are reported, in node order.
TEST(AccessibleTreeTest, AnnouncesLiveTextsWhoseWordsChange) {
  const MainView view = worded_view();
  const AccessibleTree before = main_accessible_tree(kTreeTestTitle, view, kAllActing);
  // A change of digits alone, as 2 to 12, is not news, and a changed description is never
  // announced because its node is not live.
  const struct {
    const char* name;
    std::string title;
    std::string status;
    std::string description;
    std::vector<size_t> news;
  } cases[] = {
      {"nothing changed", view.title, view.status_line, view.description, {}},
      {"a new screen",
       "正在下载缺失组件",
       "正在下载 组件 · 0% · 0 MB",
       view.description,
       {kTitleNode, kStatusNode}},
      {"numbers only", view.title, "检测完成 · 发现 12 项需要安装", view.description, {}},
      {"a new status line",
       view.title,
       "检测完成 · 已安装工作台，可以在线更新",
       view.description,
       {kStatusNode}},
      {"a text that is not live", view.title, view.status_line, "新的说明", {}},
  };
  for (const auto& c : cases) {
    MainView changed = view;
    changed.title = c.title;
    changed.status_line = c.status;
    changed.description = c.description;
    const AccessibleTree after = main_accessible_tree(kTreeTestTitle, changed, kAllActing);
    EXPECT_EQ(live_announcements(before, after), c.news) << c.name;
  }
  // From nothing (the first look) every live text is news.
  EXPECT_EQ(live_announcements(AccessibleTree{}, before),
            (std::vector<size_t>{kTitleNode, kStatusNode}));
}

// Every startup tree has the same four nodes: the window, a headline that is not live, a polite
// status text and a progress bar that never reports a value.
TEST(AccessibleTreeTest, StartupWindowTellsItsStatusAndAnIndeterminateBar) {
  const struct {
    const char* name;
    StartupView view;
    const char* headline;
  } cases[] = {
      {"connecting", StartupView{false, std::nullopt, 3}, "正在启动Velmo Qen 工作台"},
      {"verifying", StartupView{false, std::nullopt, 80}, "正在启动Velmo Qen 工作台"},
      {"failed", StartupView{true, "启动器缺失", 80}, "Velmo Qen 工作台启动失败"},
  };
  for (const auto& c : cases) {
    const AccessibleTree tree = startup_accessible_tree(kTreeTestTitle, c.view);
    // Asserted so the fixed indices 1 to 3 below stay within the tree.
    ASSERT_EQ(tree.nodes.size(), 4u) << c.name;
    EXPECT_EQ(tree.nodes[0].role, R::kWindow) << c.name;
    EXPECT_EQ(tree.nodes[0].name, kTreeTestTitle) << c.name;
    EXPECT_EQ(tree.nodes[0].rect, (Rect{0, 0, kStartupWidth, kStartupHeight})) << c.name;
    EXPECT_EQ(tree.nodes[1].name, c.headline) << c.name;
    EXPECT_EQ(tree.nodes[1].live, LiveSetting::kOff) << c.name;
    EXPECT_EQ(tree.nodes[1].rect, (Rect{150, 57, 586, 94})) << c.name;
    EXPECT_EQ(tree.nodes[2].role, R::kText) << c.name;
    EXPECT_EQ(tree.nodes[2].name, startup_status_text(c.view)) << c.name;
    EXPECT_EQ(tree.nodes[2].live, LiveSetting::kPolite) << c.name;
    EXPECT_EQ(tree.nodes[2].rect, (Rect{166, 96, 586, 129})) << c.name;
    EXPECT_EQ(tree.nodes[3].role, R::kProgressBar) << c.name;
    EXPECT_EQ(tree.nodes[3].range_value, std::nullopt) << c.name;
    EXPECT_EQ(tree.nodes[3].rect, (Rect{150, 176, 580, 186})) << c.name;
    for (size_t i = 1; i < tree.nodes.size(); ++i) {
      EXPECT_EQ(tree.nodes[i].parent, 0u) << c.name;
    }
  }
  // Going from the connecting view to the verifying view announces only the status text (node 2);
  // the headline is identical in both and is not live anyway.
  const AccessibleTree connecting = startup_accessible_tree(kTreeTestTitle, cases[0].view);
  EXPECT_EQ(live_announcements(connecting, startup_accessible_tree(kTreeTestTitle, cases[1].view)),
            std::vector<size_t>{2});
}

}  // namespace
}  // namespace velmo
