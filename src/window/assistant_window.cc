#include "window/assistant_window.h"

#include "app/receiver_slot.h"
#include "layout/main_layout.h"
#include "platform/win/wide.h"
#include "screen/button_states.h"
#include "screen/buttons_acting.h"
#include "screen/keyboard_focus.h"
#include "screen/main_view_builder.h"
#include "screen/screen_actions.h"
#include "screen/text_inputs.h"
#include "screen/ui_tick.h"
#include "window/folder_dialog.h"
#include "window/uia_element.h"

namespace velmo {

namespace {

constexpr UINT_PTR kHoverTimer = 2;

// In high-contrast mode the ring takes the theme's highlight colour, which
// the user chose to stand out; otherwise the layout's own.
std::optional<Rgb> high_contrast_focus_colour() {
  HIGHCONTRASTW contrast{sizeof(contrast)};
  if (!::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) ||
      (contrast.dwFlags & HCF_HIGHCONTRASTON) == 0) {
    return std::nullopt;
  }
  const COLORREF colour = ::GetSysColor(COLOR_HIGHLIGHT);
  return Rgb{GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

bool is_busy(const UiState& state) {
  return state.screen == Screen::Downloading || state.screen == Screen::InstallInProgress;
}

}  // namespace

std::unique_ptr<AssistantWindow> AssistantWindow::open(HINSTANCE instance, WindowContext& context) {
  std::unique_ptr<AssistantWindow> window(new AssistantWindow(context));
  if (!window->create(instance, kAssistantTitle, {kMainWidth, kMainHeight})) {
    return nullptr;
  }
  context.services.choose_folder = [owner = window->handle()] { return show_folder_dialog(owner); };
  window->accessibility_ = std::make_unique<WindowAccessibility>(
      window->handle(), [self = window.get()] { return self->accessible_snapshot(); });
  return window;
}

LRESULT AssistantWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      on_paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_TIMER:
      if (wparam == kTickTimer) {
        on_tick();
      } else if (wparam == kHoverTimer) {
        on_hover_timer();
      }
      return 0;
    case WM_NCHITTEST:
      return caption_hit(lparam, is_title_bar_drag);
    case WM_SETCURSOR:
      return on_set_cursor(wparam, lparam);
    case WM_MOUSEMOVE:
      on_mouse_move(lparam);
      return 0;
    case WM_MOUSELEAVE:
      on_mouse_leave();
      return 0;
    case WM_LBUTTONDOWN:
      on_click(lparam);
      return 0;
    case WM_KEYDOWN:
      on_key(wparam);
      return 0;
    case WM_CLOSE:
      request_close();
      return 0;
    case WM_GETOBJECT:
      return accessibility_ ? accessibility_->answer_get_object(wparam, lparam)
                            : default_handling(message, wparam, lparam);
    case kUiaInvokeMessage:
      on_uia_invoke(wparam);
      return 0;
    case WM_DESTROY:
      if (accessibility_) {
        accessibility_->disconnect();
      }
      ::KillTimer(handle(), kHoverTimer);
      ::PostQuitMessage(0);
      return 0;
    default:
      return default_handling(message, wparam, lparam);
  }
}

// The texts are worded afresh for every paint, never cached.
void AssistantWindow::on_paint() const {
  if (accessibility_) {
    accessibility_->refresh();
  }
  MainView view = build_main_view(context_.state, text_inputs(context_.state, context_.services));
  view.focus_ring = focus_ring_button(context_.state, focus_);
  if (const std::optional<Rgb> colour = high_contrast_focus_colour()) {
    view.focus_ring_colour = *colour;
  }
  paint(layout_main_window(view, hover_.levels, dpi()));
}

void AssistantWindow::on_tick() {
  switch (on_timer(context_.state, receiver_slot(), context_.services)) {
    case AfterTimer::Quit:
      ::PostQuitMessage(0);
      return;
    case AfterTimer::Repaint:
      refresh_hover();
      invalidate();
      return;
    case AfterTimer::Unchanged:
      return;
  }
}

void AssistantWindow::on_hover_timer() {
  const HoverStepResult step = step_hover(hover_.levels, hover_.hovered);
  if (step.repaint) {
    invalidate();
  }
  if (step.stop_timer) {
    ::KillTimer(handle(), kHoverTimer);
  }
}

void AssistantWindow::on_mouse_move(LPARAM lparam) {
  if (!hover_.leave_tracking_requested) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, handle(), 0};
    // A failure leaves the flag clear, so the next move asks again.
    hover_.leave_tracking_requested = ::TrackMouseEvent(&track) != FALSE;
  }
  const uint8_t hit = hit_at(point_of(lparam));
  hover(hit);
  show_cursor(cursor_for(hit));
}

void AssistantWindow::on_mouse_leave() {
  hover_.leave_tracking_requested = false;
  hover(kHitNone);
  show_cursor(cursor_for(kHitNone));
}

LRESULT AssistantWindow::on_set_cursor(WPARAM wparam, LPARAM lparam) {
  if (LOWORD(lparam) != HTCLIENT) {
    return default_handling(WM_SETCURSOR, wparam, lparam);
  }
  const std::optional<POINT> point = pointer_in_client();
  show_cursor(cursor_for(point ? hit_at(*point) : kHitNone));
  return TRUE;
}

void AssistantWindow::on_click(LPARAM lparam) {
  const POINT point = point_of(lparam);
  if (const std::optional<Button> target = click_target(point.x, point.y, dpi())) {
    press(*target);
  }
}

void AssistantWindow::on_key(WPARAM key) {
  switch (key) {
    case VK_ESCAPE:
      request_close();
      return;
    case VK_TAB: {
      const bool backwards = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
      if (const std::optional<Button> next = next_focus(context_.state, focus_, backwards)) {
        focus_ = next;
        invalidate();
      }
      return;
    }
    case VK_RETURN:
      if (const std::optional<Button> target =
              pressed_button(context_.state, PressKey::kEnter, focus_)) {
        press(*target);
      }
      return;
    case VK_SPACE:
      if (const std::optional<Button> target =
              pressed_button(context_.state, PressKey::kSpace, focus_)) {
        press(*target);
      }
      return;
    default:
      return;
  }
}

// A button pressed by the keyboard acts exactly as a click on it.
void AssistantWindow::press(Button button) {
  if (click(context_.state, button, context_.services) == AfterInput::DestroyWindow) {
    ::DestroyWindow(handle());
    return;
  }
  invalidate();
}

// What a screen reader is told: the view as painted, with its focus ring.
AccessibleSnapshot AssistantWindow::accessible_snapshot() const {
  MainView view = build_main_view(context_.state, text_inputs(context_.state, context_.services));
  view.focus_ring = focus_ring_button(context_.state, focus_);
  return {main_accessible_tree(kAssistantTitle, view, buttons_acting(context_.state)), dpi()};
}

// A screen reader's press: the screen may have changed since the element
// allowed it, so the click rule is asked again here, on the window thread.
void AssistantWindow::on_uia_invoke(WPARAM button) {
  if (button >= kButtonCount) {
    return;
  }
  const Button target = static_cast<Button>(button);
  if (click_acts(context_.state, target)) {
    press(target);
  }
}

void AssistantWindow::request_close() {
  if (close_requested(context_.state)) {
    ::DestroyWindow(handle());
  }
}

uint8_t AssistantWindow::hit_at(POINT client_point) const {
  return hit_test(is_busy(context_.state), primary_active(context_.state), client_point.x,
                  client_point.y, dpi());
}

// A new hovered button starts (or restarts) the fade timer.
void AssistantWindow::hover(uint8_t hit) {
  if (set_hovered(hover_, hit)) {
    ::SetTimer(handle(), kHoverTimer, kHoverStepMilliseconds, nullptr);
  }
}

// After a change of screen the buttons under a resting pointer may have
// become active or inactive: look again before repainting.
void AssistantWindow::refresh_hover() {
  const std::optional<POINT> point = pointer_in_client();
  const uint8_t hit = point ? hit_at(*point) : kHitNone;
  hover(hit);
  if (point) {
    show_cursor(cursor_for(hit));
  }
}

// The pointer in client coordinates, or nothing outside the client area.
std::optional<POINT> AssistantWindow::pointer_in_client() const {
  POINT point{};
  if (!::GetCursorPos(&point) || !::ScreenToClient(handle(), &point)) {
    return std::nullopt;
  }
  RECT client{};
  ::GetClientRect(handle(), &client);
  if (!::PtInRect(&client, point)) {
    return std::nullopt;
  }
  return point;
}

bool bring_other_assistant_window_to_front() {
  // The startup window shares the class; the title tells them apart.
  const HWND window = ::FindWindowW(kWindowClassName, to_wide(kAssistantTitle).c_str());
  if (window == nullptr) {
    return false;
  }
  if (::IsIconic(window)) {
    ::ShowWindow(window, SW_RESTORE);
  }
  // Raised first: a system that refuses to hand the foreground to another
  // process (it may, when the user has moved on meanwhile) still shows the
  // window above the others instead of leaving it hidden.
  ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ::SetForegroundWindow(window);
  return true;
}

}  // namespace velmo
