#ifndef VELMO_WINDOW_BASE_WINDOW_H_
#define VELMO_WINDOW_BASE_WINDOW_H_

#include <windows.h>

#include <string>

#include "layout/dpi_scale.h"
#include "layout/draw_list.h"
#include "layout/window_input.h"
#include "platform/win/handles.h"

namespace velmo {

// Both windows are of this one class, whatever the run mode.
inline constexpr wchar_t kWindowClassName[] = L"VelmoOnlineBootstrapperPreview";
// Each window's screen advances on this timer.
inline constexpr UINT_PTR kTickTimer = 1;
inline constexpr UINT kTickMilliseconds = 45;

// Registers the window class once per process. False when it cannot.
bool register_window_class(HINSTANCE instance);

// A top-level window that owns its handle and answers its own messages.
// From WM_NCCREATE on, the class's procedure hands every message to
// handle_message of the object the window was created for. The object's end
// destroys the window; a window destroyed first (DestroyWindow from a
// handler) lets go of its handle at WM_NCDESTROY.
class BaseWindow {
 public:
  BaseWindow(const BaseWindow&) = delete;
  BaseWindow& operator=(const BaseWindow&) = delete;
  virtual ~BaseWindow();

  // Invalidates the whole window and paints it before returning.
  void repaint_now() const;

 protected:
  BaseWindow() = default;

  // Creates the popup window of this title and design size (its size at 96
  // DPI), scaled to its monitor's DPI and fitted to its work area, centred
  // there; requests small rounded corners, starts the tick timer and shows
  // it. False when the window cannot be created.
  bool create(HINSTANCE instance, const std::string& title, PixelSize design);

  virtual LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) = 0;

  HWND handle() const { return window_.get(); }
  // The DPI the window is drawn at: its monitor's (lower only where the
  // window would not fit the monitor's work area), followed on every move.
  int dpi() const { return dpi_; }
  LRESULT default_handling(UINT message, WPARAM wparam, LPARAM lparam) const;
  void invalidate() const;
  // Paints `steps` into the window (WM_PAINT), through an off-screen bitmap
  // so it never flickers.
  void paint(const DrawList& steps) const;
  // HTCAPTION where `drags_at` says a press drags the window, HTCLIENT
  // elsewhere (WM_NCHITTEST).
  LRESULT caption_hit(LPARAM screen_point, bool (*drags_at)(int x, int y, int dpi)) const;

  // The point a mouse message carries, sign-extended as a multi-monitor
  // desktop needs.
  static POINT point_of(LPARAM lparam);
  static void show_cursor(CursorShape shape);

 private:
  friend bool register_window_class(HINSTANCE instance);

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // Sizes and places the window for its monitor's DPI `monitor_dpi`:
  // `where` is the rectangle the system suggests, or nothing to centre it.
  void place_at_dpi(int monitor_dpi, const RECT* where);
  // Both windows scale alike: these two are answered here, never by the
  // derived windows.
  LRESULT on_dpi_changed(WPARAM wparam, LPARAM lparam);
  LRESULT on_get_dpi_scaled_size(WPARAM wparam, LPARAM lparam) const;

  UniqueWindow window_;
  PixelSize design_;
  int dpi_ = kDesignDpi;
};

}  // namespace velmo

#endif  // VELMO_WINDOW_BASE_WINDOW_H_
