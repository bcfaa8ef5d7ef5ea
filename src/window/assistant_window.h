#ifndef VELMO_WINDOW_ASSISTANT_WINDOW_H_
#define VELMO_WINDOW_ASSISTANT_WINDOW_H_

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "layout/button.h"
#include "layout/hover_animation.h"
#include "window/base_window.h"
#include "window/window_accessibility.h"
#include "window/window_context.h"

namespace velmo {

inline constexpr char kAssistantTitle[] = "Velmo Qen 工作台智能安装引导器";

// Brings the assistant window of another assistant of this session to the
// front (restored when minimised). False when there is none: the other
// assistant runs without a window.
bool bring_other_assistant_window_to_front();

// The assistant's main window: the main layout with its four buttons, their
// hover fade, the title bar drag, and the keyboard (Tab and Shift+Tab move a
// focus ring over the buttons, Enter presses the primary button, Space the
// focused one, Esc closes).
class AssistantWindow final : public BaseWindow {
 public:
  // Creates and shows the window over `context`, which must outlive it.
  // Nothing when the window cannot be created.
  static std::unique_ptr<AssistantWindow> open(HINSTANCE instance, WindowContext& context);

 private:
  explicit AssistantWindow(WindowContext& context) : context_(context) {}

  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) override;

  void on_paint() const;
  void on_tick();
  void on_hover_timer();
  void on_mouse_move(LPARAM lparam);
  void on_mouse_leave();
  LRESULT on_set_cursor(WPARAM wparam, LPARAM lparam);
  void on_click(LPARAM lparam);
  void on_key(WPARAM key);
  void press(Button button);
  void on_uia_invoke(WPARAM button);
  AccessibleSnapshot accessible_snapshot() const;
  void request_close();

  uint8_t hit_at(POINT client_point) const;
  void hover(uint8_t hit);
  void refresh_hover();
  std::optional<POINT> pointer_in_client() const;

  WindowContext& context_;
  // Only the window thread reads or writes it (mouse messages, the hover
  // timer, painting), so it needs no lock.
  HoverState hover_;
  // The button the keyboard's focus is on; none until the first Tab.
  std::optional<Button> focus_;
  // What screen readers see; painting keeps it current, so it is reached
  // through a pointer from the const paint.
  std::unique_ptr<WindowAccessibility> accessibility_;
};

}  // namespace velmo

#endif  // VELMO_WINDOW_ASSISTANT_WINDOW_H_
