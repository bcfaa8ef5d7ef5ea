/*
 * Builds the screen-reader trees of the main and startup windows by laying each window out and
 * reading rectangles, and some labels, back from its draw list, so a node sits exactly where its
 * element is drawn. TreeWriter appends nodes in reading order, each holding its parent's index,
 * and the navigation functions walk that flat vector by scanning for matching parent indices. Hit
 * testing scales the stored 96-DPI rectangles to the caller's DPI. live_announcements compares two
 * trees node by node, and trusts that pairing only when both trees have the same roles and parents
 * at every index.
 */
#include "layout/accessible_tree.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "layout/dpi_scale.h"
#include "layout/draw_list.h"
#include "layout/hover_levels.h"
#include "layout/main_layout.h"

namespace velmo {

namespace {

constexpr char kComponentListName[] = "组件检测";
constexpr char kMainProgressName[] = "安装进度";
constexpr char kStartupProgressName[] = "启动进度";
// Between a component and its status, as the row reads on screen.
constexpr char kRowNameSeparator[] = "：";

// An accumulator with no width or height is replaced by b outright, so the starting point never
// pulls the union towards it: a = {0,0,0,0} and b = {10,20,30,40} give {10,20,30,40}, not
// {0,0,30,40}.
Rect union_of(const Rect& a, const Rect& b) {
  if (a.width() <= 0 || a.height() <= 0) {
    return b;
  }
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

// The steps of one element, read from the layout itself, so an element is
// always reported where it is drawn.
std::vector<Rect> element_steps(const DrawList& list, int element) {
  std::vector<Rect> rects;
  // Keeps the draw list's order; add_component_list depends on it to cut the steps into rows by
  // position.
  for (const DrawOp& op : list.ops) {
    if (op.element == element) {
      rects.push_back(step_bounds(op));
    }
  }
  return rects;
}

Rect bounds_of(const std::vector<Rect>& rects, size_t first, size_t count) {
  Rect bounds;
  // The loop also stops at the vector's end, so a count running past it covers fewer steps. A
  // count of zero returns the untouched starting Rect.
  for (size_t i = first; i < first + count && i < rects.size(); ++i) {
    bounds = union_of(bounds, rects[i]);
  }
  return bounds;
}

template <typename Element>
Rect drawn_bounds(const DrawList& list, Element element) {
  const std::vector<Rect> rects = element_steps(list, static_cast<int>(element));
  return bounds_of(rects, 0, rects.size());
}

// Some labels (the startup headline, "选择目录") are worded inside the
// layouts; they are read from there.
template <typename Element>
std::string drawn_text(const DrawList& list, Element element) {
  // Only the element's first text step is taken; an element that draws no text gets an empty name.
  for (const DrawOp& op : list.ops) {
    const auto* step = std::get_if<TextStep>(&op.shape);
    if (op.element == static_cast<int>(element) && step != nullptr) {
      return step->utf8;
    }
  }
  return {};
}

// add returns the new node's index, which callers pass back as the parent of later nodes, so every
// node lands after its parent. The reference from last() is only good until the next add, because
// push_back may move the nodes.
class TreeWriter {
 public:
  size_t add(size_t parent, AccessibleRole role, std::string name, Rect rect) {
    AccessibleNode node;
    node.role = role;
    node.name = std::move(name);
    node.rect = rect;
    node.parent = parent;
    tree_.nodes.push_back(std::move(node));
    return tree_.nodes.size() - 1;
  }
  AccessibleNode& last() { return tree_.nodes.back(); }
  AccessibleTree take() { return std::move(tree_); }

 private:
  AccessibleTree tree_;
};

std::string main_button_name(const MainView& view, const DrawList& list, Button button) {
  switch (button) {
    case Button::kClose:
      return kCloseButtonName;
    case Button::kChooseDirectory:
      return drawn_text(list, MainElement::kChooseDirectoryButton);
    case Button::kSecondary:
      return view.secondary_label;
    case Button::kPrimary:
      return view.primary_label;
  }
  // Reached only for a value outside the four buttons; such a button gets an empty name.
  return {};
}

void add_button_node(TreeWriter& tree,
                     size_t parent,
                     const MainView& view,
                     const DrawList& list,
                     const ButtonsActing& acting,
                     Button button) {
  tree.add(parent, AccessibleRole::kButton, main_button_name(view, list, button),
           button_rect(button));
  AccessibleNode& node = tree.last();
  // acting is indexed by the Button value. A focus ring left on a button that does not act reports
  // no focus.
  const bool acts = acting[static_cast<size_t>(button)];
  node.enabled = acts;
  node.focusable = acts;
  node.focused = acts && view.focus_ring == button;
  node.button = button;
}

void add_text_node(TreeWriter& tree, size_t parent, std::string text, Rect rect, LiveSetting live) {
  tree.add(parent, AccessibleRole::kText, std::move(text), rect);
  tree.last().live = live;
}

// Each row draws the same number of steps (icon, label, status), in row
// order; the icon is decoration and only widens the row's rectangle.
void add_component_list(TreeWriter& tree,
                        size_t parent,
                        const MainView& view,
                        const DrawList& list) {
  const std::vector<Rect> steps =
      element_steps(list, static_cast<int>(MainElement::kComponentRows));
  // Each row takes an equal share of the steps: 9 steps over 3 rows gives 3 per row, so row 1
  // spans steps 3 to 5.
  const size_t per_row = steps.size() / view.rows.size();
  const size_t list_node = tree.add(parent, AccessibleRole::kList, kComponentListName,
                                    bounds_of(steps, 0, steps.size()));
  for (size_t i = 0; i < view.rows.size(); ++i) {
    const ComponentRow& row = view.rows[i];
    tree.add(list_node, AccessibleRole::kListItem, row.label + kRowNameSeparator + row.status,
             bounds_of(steps, i * per_row, per_row));
  }
}

// While installing, the bar sweeps: no amount is known, so none is told.
void add_main_progress(TreeWriter& tree,
                       size_t parent,
                       const MainView& view,
                       const DrawList& list) {
  tree.add(parent, AccessibleRole::kProgressBar, kMainProgressName,
           drawn_bounds(list, MainElement::kProgressTrack));
  if (!view.installing) {
    // Clamped into a percentage, so 130 is reported as 100 and -5 as 0.
    tree.last().range_value = std::clamp<int>(view.progress, 0, 100);
  }
}

bool holds_digit(char c) {
  return c >= '0' && c <= '9';
}

// The text with every run of digits as one '#': what stays when only
// numbers change.
std::string without_numbers(const std::string& text) {
  // Only ASCII digits count. For example, "已用 12 秒，45%" becomes "已用 # 秒，#%", the same shape as at
  // 13 seconds and 46%.
  std::string shape;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!holds_digit(text[i])) {
      shape.push_back(text[i]);
    } else if (i == 0 || !holds_digit(text[i - 1])) {
      shape.push_back('#');
    }
  }
  return shape;
}

// Names, rectangles and states are not compared; only the roles and parents must match index for
// index.
bool same_shape(const AccessibleTree& a, const AccessibleTree& b) {
  if (a.nodes.size() != b.nodes.size()) {
    return false;
  }
  for (size_t i = 0; i < a.nodes.size(); ++i) {
    if (a.nodes[i].role != b.nodes[i].role || a.nodes[i].parent != b.nodes[i].parent) {
      return false;
    }
  }
  return true;
}

bool is_news(const AccessibleNode& after, const AccessibleNode* before) {
  if (after.live == LiveSetting::kOff) {
    return false;
  }
  // With no comparable earlier node, every live node counts as news.
  return before == nullptr || without_numbers(before->name) != without_numbers(after.name);
}

}  // namespace

AccessibleTree main_accessible_tree(const std::string& window_title,
                                    const MainView& view,
                                    const ButtonsActing& acting) {
  // Laid out with default hover levels, so the reported rectangles do not depend on where the
  // pointer is.
  const DrawList list = layout_main_window(view, HoverLevels{});
  TreeWriter tree;
  // The order of the adds below fixes each element's index and the reading order. Moving one call
  // renumbers every later node.
  const size_t root = tree.add(kNoAccessibleParent, AccessibleRole::kWindow, window_title,
                               {0, 0, kMainWidth, kMainHeight});
  add_button_node(tree, root, view, list, acting, Button::kClose);
  add_text_node(tree, root, view.header_text, drawn_bounds(list, MainElement::kHeaderText),
                LiveSetting::kOff);
  add_text_node(tree, root, view.version_chip, drawn_bounds(list, MainElement::kVersionChip),
                LiveSetting::kOff);
  add_text_node(tree, root, view.title, drawn_bounds(list, MainElement::kTitle),
                LiveSetting::kPolite);
  add_text_node(tree, root, view.description, drawn_bounds(list, MainElement::kDescription),
                LiveSetting::kOff);
  add_text_node(tree, root, view.location_text, drawn_bounds(list, MainElement::kPathText),
                LiveSetting::kOff);
  add_button_node(tree, root, view, list, acting, Button::kChooseDirectory);
  add_component_list(tree, root, view, list);
  add_main_progress(tree, root, view, list);
  add_text_node(tree, root, view.status_line, drawn_bounds(list, MainElement::kStatusLine),
                LiveSetting::kPolite);
  add_button_node(tree, root, view, list, acting, Button::kSecondary);
  add_button_node(tree, root, view, list, acting, Button::kPrimary);
  add_text_node(tree, root, view.footnote, drawn_bounds(list, MainElement::kFootnote),
                LiveSetting::kOff);
  return tree.take();
}

// The bar never knows how far the launch is: it stays without a value.
AccessibleTree startup_accessible_tree(const std::string& window_title, const StartupView& view) {
  const DrawList list = layout_startup_window(view);
  TreeWriter tree;
  const size_t root = tree.add(kNoAccessibleParent, AccessibleRole::kWindow, window_title,
                               {0, 0, kStartupWidth, kStartupHeight});
  add_text_node(tree, root, drawn_text(list, StartupElement::kHeadline),
                drawn_bounds(list, StartupElement::kHeadline), LiveSetting::kOff);
  add_text_node(tree, root, startup_status_text(view),
                drawn_bounds(list, StartupElement::kStatusText), LiveSetting::kPolite);
  // No range_value is set, so the startup bar is always reported as indeterminate.
  tree.add(root, AccessibleRole::kProgressBar, kStartupProgressName,
           drawn_bounds(list, StartupElement::kTrack));
  return tree.take();
}

std::optional<size_t> accessible_parent(const AccessibleTree& tree, size_t index) {
  // The window node's parent is kNoAccessibleParent, so it has no parent.
  if (index >= tree.nodes.size() || tree.nodes[index].parent == kNoAccessibleParent) {
    return std::nullopt;
  }
  return tree.nodes[index].parent;
}

std::optional<size_t> first_accessible_child(const AccessibleTree& tree, size_t index) {
  // Children always come after their parent, so the scan starts just past it.
  for (size_t i = index + 1; i < tree.nodes.size(); ++i) {
    if (tree.nodes[i].parent == index) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<size_t> last_accessible_child(const AccessibleTree& tree, size_t index) {
  std::optional<size_t> last;
  for (size_t i = index + 1; i < tree.nodes.size(); ++i) {
    if (tree.nodes[i].parent == index) {
      last = i;
    }
  }
  return last;
}

std::optional<size_t> next_accessible_sibling(const AccessibleTree& tree, size_t index) {
  const std::optional<size_t> parent = accessible_parent(tree, index);
  if (!parent) {
    return std::nullopt;
  }
  // Siblings come after their shared parent, so the next one is the first later node with the same
  // parent.
  for (size_t i = index + 1; i < tree.nodes.size(); ++i) {
    if (tree.nodes[i].parent == *parent) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<size_t> previous_accessible_sibling(const AccessibleTree& tree, size_t index) {
  const std::optional<size_t> parent = accessible_parent(tree, index);
  if (!parent) {
    return std::nullopt;
  }
  // Visits the indices from index - 1 down to parent + 1, because no sibling can sit at or before
  // the parent. With parent 0 and index 3, it checks 2 and then 1.
  for (size_t i = index; i-- > *parent + 1;) {
    if (tree.nodes[i].parent == *parent) {
      return i;
    }
  }
  return std::nullopt;
}

std::optional<size_t> accessible_focus(const AccessibleTree& tree) {
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    if (tree.nodes[i].focused) {
      return i;
    }
  }
  return std::nullopt;
}

// Later nodes are children or later siblings drawn over earlier ones, so
// the last hit is the deepest and topmost.
std::optional<size_t> accessible_element_at(const AccessibleTree& tree, int x, int y, int dpi) {
  std::optional<size_t> hit;
  // Every rectangle is checked without pruning, so for a point inside a list item the hits run
  // window, list, item, and the item is kept.
  for (size_t i = 0; i < tree.nodes.size(); ++i) {
    if (contains(scale_rect(tree.nodes[i].rect, dpi), x, y)) {
      hit = i;
    }
  }
  return hit;
}

std::vector<size_t> live_announcements(const AccessibleTree& before, const AccessibleTree& after) {
  const bool comparable = same_shape(before, after);
  std::vector<size_t> news;
  for (size_t i = 0; i < after.nodes.size(); ++i) {
    // When the shapes differ, no pairing is trusted, and every live node of after is returned.
    if (is_news(after.nodes[i], comparable ? &before.nodes[i] : nullptr)) {
      news.push_back(i);
    }
  }
  return news;
}

}  // namespace velmo
