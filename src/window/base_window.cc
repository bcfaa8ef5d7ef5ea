#include "window/base_window.h"

#include <dwmapi.h>

#include <optional>

#include "images/embedded_image_view.h"
#include "layout/dpi_scale.h"
#include "layout/window_placement.h"
#include "platform/win/wide.h"
#include "window/gdi_painter.h"

namespace velmo {

namespace {

// DWMWA_WINDOW_CORNER_PREFERENCE and DWMWCP_ROUNDSMALL; older SDK headers
// lack the names, older systems ignore the request.
constexpr DWORD kCornerPreferenceAttribute = 33;
constexpr DWORD kRoundSmall = 3;

// The DPI of the monitor the window is on. GetDpiForWindow came with
// Windows 10 1607: looked up at run time so the program still starts on
// older builds, which get the system DPI instead.
int monitor_dpi_of(HWND window) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  static const auto get_dpi_for_window =
      reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
          ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi_for_window != nullptr) {
    if (const UINT dpi = get_dpi_for_window(window); dpi != 0) {
      return static_cast<int>(dpi);
    }
  }
  const ScopedWindowDc screen(nullptr);
  const int dpi = screen.get() != nullptr ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : kDesignDpi;
}

// The work area of the monitor nearest to `rect`, or the primary one's.
Rect work_area_near(const RECT& rect) {
  MONITORINFO info{sizeof(info)};
  const HMONITOR monitor = ::MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST);
  if (monitor == nullptr || !::GetMonitorInfoW(monitor, &info)) {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return Rect{work.left, work.top, work.right, work.bottom};
  }
  return Rect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
}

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

bool BaseWindow::create(HINSTANCE instance, const std::string& title, PixelSize design) {
  design_ = design;
  // Created hidden on the primary monitor, then sized for that monitor's
  // DPI before it is first shown. WM_NCCREATE hands the handle to window_.
  if (::CreateWindowExW(WS_EX_APPWINDOW, kWindowClassName, to_wide(title).c_str(), WS_POPUP, 0, 0,
                        design.width, design.height, nullptr, nullptr, instance, this) == nullptr) {
    return false;
  }
  place_at_dpi(monitor_dpi_of(handle()), nullptr);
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

LRESULT BaseWindow::caption_hit(LPARAM screen_point,
                                bool (*drags_at)(int x, int y, int dpi)) const {
  POINT point = point_of(screen_point);
  ::ScreenToClient(handle(), &point);
  return drags_at(point.x, point.y, dpi_) ? HTCAPTION : HTCLIENT;
}

void BaseWindow::place_at_dpi(int monitor_dpi, const RECT* where) {
  RECT current{};
  ::GetWindowRect(handle(), &current);
  const Rect work_area = work_area_near(where != nullptr ? *where : current);
  dpi_ = fitted_dpi(monitor_dpi, design_, {work_area.width(), work_area.height()});
  const PixelSize size = scale_size(design_, dpi_);
  const Rect placed =
      where == nullptr
          ? centred_in(work_area, size)
          : kept_in(work_area, {where->left, where->top, where->right, where->bottom}, size);
  ::SetWindowPos(handle(), nullptr, placed.left, placed.top, placed.width(), placed.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  invalidate();
}

// The window moved to a monitor of another DPI (or the user changed the
// scaling): the suggested rectangle keeps it under the pointer; fonts and
// images follow, since every paint is laid out at dpi_.
LRESULT BaseWindow::on_dpi_changed(WPARAM wparam, LPARAM lparam) {
  place_at_dpi(LOWORD(wparam), reinterpret_cast<const RECT*>(lparam));
  return 0;
}

// Asked before a move to a monitor of another DPI, so the suggested
// rectangle of WM_DPICHANGED has the window's own size there rather than a
// proportional guess.
LRESULT BaseWindow::on_get_dpi_scaled_size(WPARAM wparam, LPARAM lparam) const {
  auto* size = reinterpret_cast<SIZE*>(lparam);
  const PixelSize scaled = scale_size(design_, static_cast<int>(wparam));
  size->cx = scaled.width;
  size->cy = scaled.height;
  return TRUE;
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
  if (message == WM_DPICHANGED) {
    return self->on_dpi_changed(wparam, lparam);
  }
  if (message == WM_GETDPISCALEDSIZE) {
    return self->on_get_dpi_scaled_size(wparam, lparam);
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
