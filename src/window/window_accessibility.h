#ifndef VELMO_WINDOW_WINDOW_ACCESSIBILITY_H_
#define VELMO_WINDOW_WINDOW_ACCESSIBILITY_H_

#include <windows.h>

#include <functional>
#include <memory>
#include <utility>

#include "layout/accessible_tree.h"
#include "window/uia_element_set.h"

namespace velmo {

// A self-drawn window's face to screen readers: it answers UI Automation's
// WM_GETOBJECT with the window's elements, keeps them up to date with what
// the window draws, and tells listening clients what changed.
//
// Nothing is made, and uiautomationcore.dll is not even loaded, until a
// client first asks: a run without a screen reader pays nothing.
class WindowAccessibility {
 public:
  // `source` tells what the window shows now, at its DPI; it is asked on
  // the window thread, and only while a client is there.
  using Source = std::function<AccessibleSnapshot()>;

  WindowAccessibility(HWND window, Source source) : window_(window), source_(std::move(source)) {}
  ~WindowAccessibility();
  WindowAccessibility(const WindowAccessibility&) = delete;
  WindowAccessibility& operator=(const WindowAccessibility&) = delete;

  // The window shows something new (window thread): once a client has
  // asked, the elements follow, LiveRegionChanged is raised for live texts
  // with news and AutomationFocusChanged when the focus ring moved.
  void refresh();

  // WM_GETOBJECT: the root element for UI Automation's request, the
  // default handling for every other (MSAA's among them).
  LRESULT answer_get_object(WPARAM wparam, LPARAM lparam);

  // WM_DESTROY: UI Automation lets go of the window and every element a
  // client still holds answers that it is gone. Also done at the end.
  void disconnect();

  // The elements, once a client has asked for them (tests).
  std::shared_ptr<UiaElementSet> elements() const { return elements_; }

 private:
  void raise_changes(const AccessibleTree& before, const AccessibleTree& after);

  const HWND window_;
  const Source source_;
  AccessibleSnapshot shown_;
  std::shared_ptr<UiaElementSet> elements_;
  bool disconnected_ = false;
};

}  // namespace velmo

#endif  // VELMO_WINDOW_WINDOW_ACCESSIBILITY_H_
