/*
 * Runs the one borderless top-level window: it registers the class, creates the window centred on
 * the screen, and sends every message through a window procedure that finds its WindowContext in
 * GWLP_USERDATA. Each paint rebuilds the draw list from the current state, using the startup
 * layout in launch mode and the main layout with hover levels otherwise, and hands it to the
 * double-buffered painter. The tick timer advances the state and asks for repaints. The hover
 * timer fades button highlights, and mouse messages choose the hovered button and the cursor. The
 * window is dragged through a strip at its top that answers HTCAPTION.
 */
#include "window/main_window.h"

#include <dwmapi.h>

#include <optional>
#include <string>

#include "app/receiver_slot.h"
#include "images/embedded_image_view.h"
#include "layout/main_layout.h"
#include "layout/startup_layout.h"
#include "layout/window_input.h"
#include "platform/win/handles.h"
#include "platform/win/wide.h"
#include "screen/button_states.h"
#include "screen/main_view_builder.h"
#include "screen/screen_actions.h"
#include "screen/startup_tick.h"
#include "screen/startup_view_builder.h"
#include "screen/text_inputs.h"
#include "screen/ui_tick.h"
#include "window/folder_dialog.h"
#include "window/gdi_painter.h"

namespace velmo {

namespace {

// DWMWA_WINDOW_CORNER_PREFERENCE and DWMWCP_ROUNDSMALL; older SDK headers
// lack the names, older systems ignore the request.
constexpr DWORD kCornerPreferenceAttribute = 33;
constexpr DWORD kRoundSmall = 3;

// Null until WM_NCCREATE stores the pointer that was passed to CreateWindowExW.
WindowContext* context_of(HWND window) {
  return reinterpret_cast<WindowContext*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Busy means the download or install screen; hit_at passes this flag to hit_test together with
// primary_active.
bool is_busy(const UiState& state) {
  return state.screen == Screen::Downloading || state.screen == Screen::InstallInProgress;
}

// Paints into an off-screen bitmap first so the window never flickers. The
// texts are worded afresh for every paint, never cached.
void paint(HWND window, const WindowContext& context) {
  ScopedPaint paint(window);
  RECT client{};
  ::GetClientRect(window, &client);
  // Launch mode passes no hover levels; the main layout takes them so buttons can fade.
  const DrawList steps =
      context.state.launch_mode
          ? layout_startup_window(build_startup_view(context.state))
          : layout_main_window(
                build_main_view(context.state, text_inputs(context.state, context.services)),
                context.hover.levels);
  // GetClientRect's origin is always (0, 0), so right and bottom are the client width and height.
  paint_double_buffered(
      paint.dc(), client.right, client.bottom, steps,
      [](ImageId image) -> std::optional<DibView> { return embedded_image_view(image); });
}

// Takes client coordinates and returns a button code, or kHitNone.
uint8_t hit_at(const UiState& state, POINT client_point) {
  return hit_test(is_busy(state), primary_active(state), client_point.x, client_point.y);
}

// Called on moves as well as on WM_SETCURSOR, so the class arrow does not replace the hand between
// messages.
void show_cursor_for(uint8_t hit) {
  const bool hand = cursor_for(hit) == CursorShape::kHand;
  ::SetCursor(::LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
}

// A new hovered button starts (or restarts) the fade timer.
void hover(HWND window, WindowContext& context, uint8_t hit) {
  // SetTimer with an id that is already running replaces that timer, which is how a new hover
  // restarts the fade; on_hover_timer kills the timer once stepping is done.
  if (set_hovered(context.hover, hit)) {
    ::SetTimer(window, kHoverTimer, kHoverStepMilliseconds, nullptr);
  }
}

// The pointer in client coordinates, or nothing outside the client area.
std::optional<POINT> pointer_in_client(HWND window) {
  POINT point{};
  // A failure of either call counts as a pointer outside the window.
  if (!::GetCursorPos(&point) || !::ScreenToClient(window, &point)) {
    return std::nullopt;
  }
  RECT client{};
  ::GetClientRect(window, &client);
  // PtInRect excludes the right and bottom edges: with a 720 x 620 client, (720, 10) is outside.
  if (!::PtInRect(&client, point)) {
    return std::nullopt;
  }
  return point;
}

// After a change of screen the buttons under a resting pointer may have
// become active or inactive: look again before repainting.
void refresh_hover(HWND window, WindowContext& context) {
  const std::optional<POINT> point = pointer_in_client(window);
  // A pointer outside the client clears the hover, so no button stays lit after a screen change.
  const uint8_t hit = point ? hit_at(context.state, *point) : kHitNone;
  hover(window, context, hit);
  // The cursor is set only over the client area; elsewhere another window or the frame owns it.
  if (point) {
    show_cursor_for(hit);
  }
}

void on_startup_tick(HWND window, WindowContext& context) {
  // The Quit outcome posts WM_QUIT without destroying the window. DestroyWindow reaches
  // WM_DESTROY, which posts WM_QUIT as well.
  switch (on_startup_timer(context.state, receiver_slot(), context.services)) {
    case AfterStartupTimer::Quit:
      ::PostQuitMessage(0);
      return;
    case AfterStartupTimer::DestroyWindow:
      ::DestroyWindow(window);
      return;
    case AfterStartupTimer::Repaint:
      ::InvalidateRect(window, nullptr, FALSE);
      return;
  }
}

void on_tick(HWND window, WindowContext& context) {
  if (context.state.launch_mode) {
    on_startup_tick(window, context);
    return;
  }
  switch (on_timer(context.state, receiver_slot(), context.services)) {
    case AfterTimer::Quit:
      ::PostQuitMessage(0);
      return;
    // Hover is checked again before the repaint so the frame uses the new screen's active buttons.
    case AfterTimer::Repaint:
      refresh_hover(window, context);
      ::InvalidateRect(window, nullptr, FALSE);
      return;
    case AfterTimer::Unchanged:
      return;
  }
}

void on_hover_timer(HWND window, WindowContext& context) {
  // A repaint is requested only when a level moved; the timer stops once step_hover reports it
  // should.
  const HoverStepResult step = step_hover(context.hover.levels, context.hover.hovered);
  if (step.repaint) {
    ::InvalidateRect(window, nullptr, FALSE);
  }
  if (step.stop_timer) {
    ::KillTimer(window, kHoverTimer);
  }
}

POINT point_of(LPARAM lparam) {
  // The short casts keep the sign. A -1 coordinate, possible to the left of the window on a
  // multi-monitor desktop, would otherwise read as 65535.
  return POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

void on_mouse_move(HWND window, WindowContext& context, LPARAM lparam) {
  // Launch mode has no buttons, so no leave tracking and no hover.
  if (context.state.launch_mode) {
    show_cursor_for(kHitNone);
    return;
  }
  // TME_LEAVE is one-shot: WM_MOUSELEAVE ends it, and on_mouse_leave clears the flag so the next
  // move arms it again.
  if (!context.hover.leave_tracking_requested) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
    // A failure leaves the flag clear, so the next move asks again.
    context.hover.leave_tracking_requested = ::TrackMouseEvent(&track) != FALSE;
  }
  const uint8_t hit = hit_at(context.state, point_of(lparam));
  hover(window, context, hit);
  show_cursor_for(hit);
}

void on_mouse_leave(HWND window, WindowContext& context) {
  context.hover.leave_tracking_requested = false;
  hover(window, context, kHitNone);
  show_cursor_for(kHitNone);
}

LRESULT on_set_cursor(HWND window, WindowContext& context, WPARAM wparam, LPARAM lparam) {
  if (context.state.launch_mode) {
    show_cursor_for(kHitNone);
    return TRUE;
  }
  // The HTCAPTION drag strip and other non-client parts keep the default cursor.
  if (LOWORD(lparam) != HTCLIENT) {
    return ::DefWindowProcW(window, WM_SETCURSOR, wparam, lparam);
  }
  // WM_SETCURSOR carries no coordinates, so the pointer position is read again.
  const std::optional<POINT> point = pointer_in_client(window);
  show_cursor_for(point ? hit_at(context.state, *point) : kHitNone);
  return TRUE;
}

void on_click(HWND window, WindowContext& context, LPARAM lparam) {
  if (context.state.launch_mode) {
    return;
  }
  const POINT point = point_of(lparam);
  // A point that is not on any button does nothing.
  const std::optional<Button> target = click_target(point.x, point.y);
  if (!target) {
    return;
  }
  // No repaint is requested for a window that is being destroyed.
  if (click(context.state, *target, context.services) == AfterInput::DestroyWindow) {
    ::DestroyWindow(window);
    return;
  }
  ::InvalidateRect(window, nullptr, FALSE);
}

// Esc and WM_CLOSE both come here. WM_CLOSE is never passed on to DefWindowProcW, which would
// destroy the window even when close_requested refuses.
void request_close(HWND window, const WindowContext& context) {
  if (close_requested(context.state)) {
    ::DestroyWindow(window);
  }
}

// WM_NCHITTEST's lParam is in screen coordinates. In main mode the top 34 pixels of the first 680
// columns drag the window; in startup mode it is the top 32 pixels across the whole startup width.
// For example, a point at client (100, 20) gives HTCAPTION, while (700, 20) in main mode gives
// HTCLIENT.
LRESULT hit_test(HWND window, LPARAM lparam, const WindowContext& context) {
  POINT point{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  ::ScreenToClient(window, &point);
  const bool startup = context.state.launch_mode;
  const LONG drag_right = startup ? kStartupWidth : 680;
  const LONG drag_bottom = startup ? 32 : 34;
  return (point.x < drag_right && point.y < drag_bottom && point.x >= 0 && point.y >= 0) ? HTCAPTION
                                                                                         : HTCLIENT;
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE is the first message that carries lpCreateParams; storing the pointer here makes
  // the context available to every later message.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  WindowContext* context = context_of(window);
  // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, get default handling.
  if (context == nullptr) {
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  switch (message) {
    case WM_PAINT:
      paint(window, *context);
      return 0;
    // The background is left to the painter, which covers the whole client area; erasing first
    // would flash, because the class has no brush.
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wparam == kTickTimer) {
        on_tick(window, *context);
      } else if (wparam == kHoverTimer) {
        on_hover_timer(window, *context);
      }
      return 0;
    case WM_NCHITTEST:
      return hit_test(window, lparam, *context);
    case WM_SETCURSOR:
      return on_set_cursor(window, *context, wparam, lparam);
    case WM_MOUSEMOVE:
      on_mouse_move(window, *context, lparam);
      return 0;
    case WM_MOUSELEAVE:
      on_mouse_leave(window, *context);
      return 0;
    case WM_LBUTTONDOWN:
      on_click(window, *context, lparam);
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE) {
        request_close(window, *context);
      }
      return 0;
    case WM_CLOSE:
      request_close(window, *context);
      return 0;
    // The window's destruction always ends the message loop.
    case WM_DESTROY:
      ::KillTimer(window, kHoverTimer);
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(window, message, wparam, lparam);
  }
}

}  // namespace

// With a 1920-pixel screen and a 720-pixel window the result is (1920 - 720) / 2 = 600. With a
// 600-pixel screen and a 620-pixel window the result is CW_USEDEFAULT.
int centred_coordinate(int screen_size, int window_size) {
  if (screen_size <= window_size) {
    return CW_USEDEFAULT;
  }
  return (screen_size - window_size) / 2;
}

bool register_window_class(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  // CS_DROPSHADOW gives the frameless popup a shadow; the redraw styles repaint everything on a
  // size change.
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DROPSHADOW;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = instance;
  // Icon resource 1 is used when present, with the stock application icon as the fallback.
  window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (window_class.hIcon == nullptr) {
    window_class.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  }
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = nullptr;
  window_class.lpszClassName = kWindowClassName;
  return ::RegisterClassExW(&window_class) != 0;
}

HWND create_main_window(HINSTANCE instance, WindowContext& context) {
  const bool startup = context.state.launch_mode;
  const int width = startup ? kStartupWidth : kAssistantWidth;
  const int height = startup ? kStartupHeight : kAssistantHeight;
  const int x = centred_coordinate(::GetSystemMetrics(SM_CXSCREEN), width);
  const int y = centred_coordinate(::GetSystemMetrics(SM_CYSCREEN), height);
  const std::wstring title = to_wide(startup ? kStartupTitle : kAssistantTitle);

  // WS_POPUP gives the window no system caption, so dragging relies on hit_test. &context becomes
  // lpCreateParams for WM_NCCREATE.
  HWND window = ::CreateWindowExW(WS_EX_APPWINDOW, kWindowClassName, title.c_str(), WS_POPUP, x, y,
                                  width, height, nullptr, nullptr, instance, &context);
  if (window == nullptr) {
    return nullptr;
  }
  // The dialog needs the new handle as its owner, so this is set only after creation succeeds.
  context.services.choose_folder = [window] { return show_folder_dialog(window); };
  const DWORD corner = kRoundSmall;
  ::DwmSetWindowAttribute(window, kCornerPreferenceAttribute, &corner, sizeof(corner));
  ::SetTimer(window, kTickTimer, kTickMilliseconds, nullptr);
  ::ShowWindow(window, SW_SHOW);
  ::UpdateWindow(window);
  return window;
}

}  // namespace velmo
