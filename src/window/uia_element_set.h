#ifndef VELMO_WINDOW_UIA_ELEMENT_SET_H_
#define VELMO_WINDOW_UIA_ELEMENT_SET_H_

#include <windows.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "layout/accessible_tree.h"
#include "platform/win/handles.h"

namespace velmo {

class UiaElement;

// What the window last showed, as its UI Automation elements read it.
struct AccessibleSnapshot {
  AccessibleTree tree;
  int dpi = 96;
};

// The UI Automation elements of one window, one per node of its tree, and
// the snapshot they answer from. UI Automation calls the elements on its
// own threads while the window thread replaces the snapshot, so both sit
// behind one lock, and the elements only ever read copies.
//
// Each element keeps the set alive and the set holds each element:
// disconnect() breaks that circle when the window goes, after which every
// element a client still holds answers that it is no longer available.
class UiaElementSet final : public std::enable_shared_from_this<UiaElementSet> {
 public:
  explicit UiaElementSet(HWND window) : window_(window) {}
  UiaElementSet(const UiaElementSet&) = delete;
  UiaElementSet& operator=(const UiaElementSet&) = delete;

  HWND window() const { return window_; }

  // The window thread's new picture; an element is made for each node the
  // set has none for yet.
  void update(AccessibleSnapshot snapshot);

  // A copy of the current snapshot; nothing once disconnected.
  std::optional<AccessibleSnapshot> snapshot() const;

  // Element `index`, with a reference of its own for the caller; empty
  // once disconnected or past the tree.
  ComPtr<UiaElement> element(size_t index) const;

  // Tells UI Automation to let go of every element and drops them.
  void disconnect();

 private:
  const HWND window_;
  mutable std::mutex mutex_;
  std::optional<AccessibleSnapshot> snapshot_{AccessibleSnapshot{}};
  std::vector<ComPtr<UiaElement>> elements_;
};

}  // namespace velmo

#endif  // VELMO_WINDOW_UIA_ELEMENT_SET_H_
