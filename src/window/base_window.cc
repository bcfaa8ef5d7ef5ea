#include "window/base_window.h"

#include <dwmapi.h>

#include <optional>

#include "images/embedded_image_view.h"
#include "layout/dpi_scale.h"
#include "platform/win/wide.h"
#include "window/gdi_painter.h"

namespace velmo {

namespace {

// DWMWA_WINDOW_CORNER_PREFERENCE and DWMWCP_ROUNDSMALL; older SDK headers
// lack the names, older systems ignore the request.
constexpr DWORD kCornerPreferenceAttribute = 33;
constexpr DWORD kRoundSmall = 3;

}  // namespace

bool register_window_class(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_DROPSHADOW;
  window_class.lpfnWndProc = BaseWindow::procedure;
  window_class.hInstance = instance;
  window_class.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (window_class.hIcon == nullptr) {
    window_class.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
  }
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = nullptr;
  window_class.lpszClassName = kWindowClassName;
  return ::RegisterClassExW(&window_class) != 0;
}

int centred_coordinate(int screen_size, int window_size) {
  if (screen_size <= window_size) {
    return CW_USEDEFAULT;
  }
  return (screen_size - window_size) / 2;
}

BaseWindow::~BaseWindow() {
  if (!window_) {
    return;
  }
  // The derived object is gone already: the messages of the destruction
  // get the default handling.
  ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
}

void BaseWindow::repaint_now() const {
  invalidate();
  ::UpdateWindow(handle());
}

bool BaseWindow::create(HINSTANCE instance, const std::string& title, int width, int height) {
  const int x = centred_coordinate(::GetSystemMetrics(SM_CXSCREEN), width);
  const int y = centred_coordinate(::GetSystemMetrics(SM_CYSCREEN), height);
  // WM_NCCREATE hands the handle to window_.
  if (::CreateWindowExW(WS_EX_APPWINDOW, kWindowClassName, to_wide(title).c_str(), WS_POPUP, x, y,
                        width, height, nullptr, nullptr, instance, this) == nullptr) {
    return false;
  }
  const DWORD corner = kRoundSmall;
  ::DwmSetWindowAttribute(handle(), kCornerPreferenceAttribute, &corner, sizeof(corner));
  ::SetTimer(handle(), kTickTimer, kTickMilliseconds, nullptr);
  ::ShowWindow(handle(), SW_SHOW);
  ::UpdateWindow(handle());
  return true;
}

LRESULT BaseWindow::default_handling(UINT message, WPARAM wparam, LPARAM lparam) const {
  return ::DefWindowProcW(handle(), message, wparam, lparam);
}

void BaseWindow::invalidate() const {
  ::InvalidateRect(handle(), nullptr, FALSE);
}

void BaseWindow::paint(const DrawList& steps) const {
  ScopedPaint paint(handle());
  RECT client{};
  ::GetClientRect(handle(), &client);
  paint_double_buffered(
      paint.dc(), client.right, client.bottom, steps,
      [](ImageId image) -> std::optional<DibView> { return embedded_image_view(image); });
}

// The windows are drawn at the layouts' design DPI.
LRESULT BaseWindow::caption_hit(LPARAM screen_point,
                                bool (*drags_at)(int x, int y, int dpi)) const {
  POINT point = point_of(screen_point);
  ::ScreenToClient(handle(), &point);
  return drags_at(point.x, point.y, kDesignDpi) ? HTCAPTION : HTCLIENT;
}

POINT BaseWindow::point_of(LPARAM lparam) {
  return POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

void BaseWindow::show_cursor(CursorShape shape) {
  ::SetCursor(::LoadCursorW(nullptr, shape == CursorShape::kHand ? IDC_HAND : IDC_ARROW));
}

LRESULT CALLBACK BaseWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<BaseWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_.reset(window);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<BaseWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) {
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  if (message == WM_NCDESTROY) {
    // The window is going away by itself: nothing is left to destroy.
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    (void)self->window_.release();
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  return self->handle_message(message, wparam, lparam);
}

}  // namespace velmo
