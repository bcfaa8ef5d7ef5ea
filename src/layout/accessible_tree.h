#ifndef VELMO_LAYOUT_ACCESSIBLE_TREE_H_
#define VELMO_LAYOUT_ACCESSIBLE_TREE_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "layout/button.h"
#include "layout/main_view.h"
#include "layout/rect.h"
#include "layout/startup_layout.h"

namespace velmo {

// What a screen reader is told an element is. The windows draw everything
// themselves, so this tree is the only description of them it gets.
enum class AccessibleRole {
  kWindow,
  kText,
  kList,
  kListItem,
  kProgressBar,
  kButton,
};

// Polite: a reader speaks the new text once it is idle. Only texts that say
// where the installation stands are live; a reader would otherwise read out
// every static sentence again.
enum class LiveSetting {
  kOff,
  kPolite,
};

inline constexpr size_t kNoAccessibleParent = static_cast<size_t>(-1);

// One element as a screen reader sees it. `rect` is the drawn rectangle in
// the layout's 96-DPI client coordinates; the window scales it.
struct AccessibleNode {
  AccessibleRole role = AccessibleRole::kText;
  std::string name;
  Rect rect;
  size_t parent = kNoAccessibleParent;
  bool enabled = true;
  bool focusable = false;
  bool focused = false;
  LiveSetting live = LiveSetting::kOff;
  // A progress bar's percentage; none while the bar only sweeps and no
  // amount is known (an indeterminate bar).
  std::optional<int> range_value;
  // The button a kButton node presses.
  std::optional<Button> button;

  bool operator==(const AccessibleNode&) const = default;
};

// The elements in reading order, each after its parent: nodes[0] is the
// window. A window's tree always has the same shape, only names and states
// change, so an element keeps its index for the window's life.
struct AccessibleTree {
  std::vector<AccessibleNode> nodes;

  bool operator==(const AccessibleTree&) const = default;
};

// Which buttons a click would act on now, by Button value. Only those are
// enabled and focusable, so a reader can never press what a mouse could not.
using ButtonsActing = std::array<bool, kButtonCount>;

// The close button draws a glyph, not a word: its name for a reader.
inline constexpr char kCloseButtonName[] = "关闭";

AccessibleTree main_accessible_tree(const std::string& window_title,
                                    const MainView& view,
                                    const ButtonsActing& acting);

AccessibleTree startup_accessible_tree(const std::string& window_title, const StartupView& view);

// Navigation over a tree; nothing past either end or for an index out of
// the tree.
std::optional<size_t> accessible_parent(const AccessibleTree& tree, size_t index);
std::optional<size_t> first_accessible_child(const AccessibleTree& tree, size_t index);
std::optional<size_t> last_accessible_child(const AccessibleTree& tree, size_t index);
std::optional<size_t> next_accessible_sibling(const AccessibleTree& tree, size_t index);
std::optional<size_t> previous_accessible_sibling(const AccessibleTree& tree, size_t index);

// The focused element, if any.
std::optional<size_t> accessible_focus(const AccessibleTree& tree);

// The deepest element whose rectangle, scaled to `dpi`, holds the client
// point (x, y) at that DPI: the window itself when no element does, nothing
// outside the window.
std::optional<size_t> accessible_element_at(const AccessibleTree& tree, int x, int y, int dpi);

// The live elements whose news a reader should hear going from `before` to
// `after`. A change of numbers alone (a percentage, the running clock) is
// not news: the progress bar carries those, and a reader speaking every
// second would drown out everything else. A tree of another shape counts
// as all new.
std::vector<size_t> live_announcements(const AccessibleTree& before, const AccessibleTree& after);

}  // namespace velmo

#endif  // VELMO_LAYOUT_ACCESSIBLE_TREE_H_
