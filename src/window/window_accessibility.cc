/*
 * Builds a window's UI Automation elements only when a client first sends WM_GETOBJECT for the
 * root. It then feeds each new snapshot into the element set and raises focus and live-region
 * events for what changed. After disconnect() it answers nothing more and leaves requests to the
 * default handling.
 */
#include "window/window_accessibility.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/win/handles.h"
#include "window/uia_definitions.h"
#include "window/uia_element.h"
#include "window/uia_events.h"

namespace velmo {

WindowAccessibility::~WindowAccessibility() {
  disconnect();
}

void WindowAccessibility::refresh() {
  // Before any client has asked, or after disconnect, refresh() neither asks the source nor raises
  // anything.
  if (!elements_ || disconnected_) {
    return;
  }
  // The previous snapshot is kept so raise_changes can compare before and after, and the source is
  // asked only once.
  const AccessibleSnapshot before = std::exchange(shown_, source_());
  elements_->update(shown_);
  raise_changes(before.tree, shown_.tree);
}

LRESULT WindowAccessibility::answer_get_object(WPARAM wparam, LPARAM lparam) {
  // The cast takes the low 32 bits of lparam, so the signed object id matches however LPARAM's
  // upper bits were filled.
  if (static_cast<LONG>(lparam) != kUiaRootObjectId || disconnected_) {
    return ::DefWindowProcW(window_, WM_GETOBJECT, wparam, lparam);
  }
  if (!elements_) {
    shown_ = source_();
    elements_ = std::make_shared<UiaElementSet>(window_);
    elements_->update(shown_);
  }
  const ComPtr<UiaElement> root = elements_->element(0);
  // An empty tree has no root, so the request falls back to the default handling.
  if (!root) {
    return ::DefWindowProcW(window_, WM_GETOBJECT, wparam, lparam);
  }
  return ::UiaReturnRawElementProvider(window_, wparam, lparam, root.get());
}

void WindowAccessibility::disconnect() {
  if (disconnected_) {
    return;
  }
  disconnected_ = true;
  if (!elements_) {
    return;
  }
  ::UiaReturnRawElementProvider(window_, 0, 0, nullptr);
  elements_->disconnect();
}

// A focus that moves to a button is announced on the button; one that
// leaves every button (the screen went busy) goes back to the window.
void WindowAccessibility::raise_changes(const AccessibleTree& before, const AccessibleTree& after) {
  for (const size_t index : live_announcements(before, after)) {
    if (const ComPtr<UiaElement> element = elements_->element(index)) {
      raise_uia_event(element.get(), kUiaLiveRegionChangedEvent);
    }
  }
  const std::optional<size_t> focus = accessible_focus(after);
  // Focus values are compared as optionals, so going from no focus to no focus raises nothing.
  if (focus == accessible_focus(before)) {
    return;
  }
  if (const ComPtr<UiaElement> element = elements_->element(focus.value_or(0))) {
    raise_uia_event(element.get(), kUiaFocusChangedEvent);
  }
}

}  // namespace velmo
