#ifndef VELMO_WINDOW_STARTUP_WINDOW_H_
#define VELMO_WINDOW_STARTUP_WINDOW_H_

#include <windows.h>

#include <memory>

#include "window/base_window.h"
#include "window/window_accessibility.h"
#include "window/window_context.h"

namespace velmo {

inline constexpr char kStartupTitle[] = "Velmo Qen 工作台";

// The window of launch mode: the startup layout while the workbench starts,
// with no buttons; it closes itself after a successful launch, and Esc or
// the close command closes it unless an update is being applied.
class StartupWindow final : public BaseWindow {
 public:
  // Creates and shows the window over `context`, which must outlive it.
  // Nothing when the window cannot be created.
  static std::unique_ptr<StartupWindow> open(HINSTANCE instance, WindowContext& context);

 private:
  explicit StartupWindow(WindowContext& context) : context_(context) {}

  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) override;

  void on_tick();
  AccessibleSnapshot accessible_snapshot() const;
  void request_close();

  WindowContext& context_;
  // What screen readers see, kept current by every paint.
  std::unique_ptr<WindowAccessibility> accessibility_;
};

}  // namespace velmo

#endif  // VELMO_WINDOW_STARTUP_WINDOW_H_
