/*
 * Runs the launch-mode window on top of BaseWindow: it draws the startup layout at the window's
 * DPI, drives the startup state from the tick timer, and ignores clicks. A UI Automation bridge
 * reads snapshots built from the same state. It is refreshed on each repainting tick and
 * disconnected when the window is destroyed.
 */
#include "window/startup_window.h"

#include "app/receiver_slot.h"
#include "layout/accessible_tree.h"
#include "layout/startup_layout.h"
#include "screen/screen_actions.h"
#include "screen/startup_tick.h"
#include "screen/startup_view_builder.h"

namespace velmo {

std::unique_ptr<StartupWindow> StartupWindow::open(HINSTANCE instance, WindowContext& context) {
  std::unique_ptr<StartupWindow> window(new StartupWindow(context));
  // The bridge is made only after create succeeds, because it needs the window handle. Until then
  // WM_GETOBJECT falls back to default handling, which is why every use checks accessibility_.
  if (!window->create(instance, kStartupTitle, {kStartupWidth, kStartupHeight})) {
    return nullptr;
  }
  window->accessibility_ = std::make_unique<WindowAccessibility>(
      window->handle(), [self = window.get()] { return self->accessible_snapshot(); });
  return window;
}

LRESULT StartupWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint(layout_startup_window(build_startup_view(context_.state), dpi()));
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wparam == kTickTimer) {
        on_tick();
      }
      return 0;
    case WM_NCHITTEST:
      // is_startup_title_bar_drag decides which points drag the window as a caption.
      return caption_hit(lparam, is_startup_title_bar_drag);
    // Nothing in the window answers the pointer: the arrow everywhere.
    case WM_SETCURSOR:
      show_cursor(CursorShape::kArrow);
      return TRUE;
    case WM_MOUSEMOVE:
      show_cursor(CursorShape::kArrow);
      return 0;
    // Clicks are swallowed because the startup view has no buttons.
    case WM_LBUTTONDOWN:
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE) {
        request_close();
      }
      return 0;
    case WM_CLOSE:
      request_close();
      return 0;
    case WM_GETOBJECT:
      return accessibility_ ? accessibility_->answer_get_object(wparam, lparam)
                            : default_handling(message, wparam, lparam);
    case WM_DESTROY:
      if (accessibility_) {
        // Disconnecting first cuts off clients that still hold providers before the window's
        // elements are gone.
        accessibility_->disconnect();
      }
      ::PostQuitMessage(0);
      return 0;
    default:
      return default_handling(message, wparam, lparam);
  }
}

AccessibleSnapshot StartupWindow::accessible_snapshot() const {
  return {startup_accessible_tree(kStartupTitle, build_startup_view(context_.state)), dpi()};
}

void StartupWindow::on_tick() {
  switch (on_startup_timer(context_.state, receiver_slot(), context_.services)) {
    case AfterStartupTimer::Quit:
      ::PostQuitMessage(0);
      return;
    // The window is destroyed through WM_DESTROY, which also posts the quit message.
    case AfterStartupTimer::DestroyWindow:
      ::DestroyWindow(handle());
      return;
    case AfterStartupTimer::Repaint:
      // The startup view changes only on a tick: readers are told here.
      if (accessibility_) {
        accessibility_->refresh();
      }
      invalidate();
      return;
  }
}

void StartupWindow::request_close() {
  // Refused requests leave the window open, and WM_CLOSE is still consumed.
  if (close_requested(context_.state)) {
    ::DestroyWindow(handle());
  }
}

}  // namespace velmo
