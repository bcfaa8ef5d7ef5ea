// The windows' DPI handling, in this process: the system sends
// WM_DPICHANGED and WM_GETDPISCALEDSIZE to a window's own thread with
// pointers into its own memory, and Wine has one DPI for every monitor, so
// the test sends them itself to a window of the assistant's class.
#include "window/base_window.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <tuple>

#include "layout/main_layout.h"
#include "layout/window_input.h"

namespace velmo {
namespace {

// A window of the assistant's class with the main window's design size and
// title bar, and nothing else.
class DpiTestWindow final : public BaseWindow {
 public:
  static std::unique_ptr<DpiTestWindow> open() {
    std::unique_ptr<DpiTestWindow> window(new DpiTestWindow());
    if (!window->create(::GetModuleHandleW(nullptr), "DPI test", {kMainWidth, kMainHeight})) {
      return nullptr;
    }
    return window;
  }

  HWND window() const { return handle(); }
  int drawn_at() const { return dpi(); }

 private:
  DpiTestWindow() = default;

  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_NCHITTEST) {
      return caption_hit(lparam, is_title_bar_drag);
    }
    return default_handling(message, wparam, lparam);
  }
};

RECT window_rect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

LRESULT hit_at(HWND window, POINT client) {
  ::ClientToScreen(window, &client);
  return ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(client.x, client.y));
}

// The work area of the display the bench's Wine shows the window on.
RECT work_area() {
  RECT work{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

class BaseWindowDpiTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(register_window_class(::GetModuleHandleW(nullptr)) ||
                ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
    window_ = DpiTestWindow::open();
    ASSERT_NE(window_, nullptr);
  }

  std::unique_ptr<DpiTestWindow> window_;
};

// Opened at the display's DPI (96 on the bench), centred in the work area.
TEST_F(BaseWindowDpiTest, OpensCentredAtTheDisplayDpi) {
  const RECT work = work_area();
  const RECT rect = window_rect(window_->window());
  EXPECT_EQ(window_->drawn_at(), 96);
  EXPECT_EQ(rect.right - rect.left, kMainWidth);
  EXPECT_EQ(rect.bottom - rect.top, kMainHeight);
  EXPECT_EQ(rect.left, work.left + (work.right - work.left - kMainWidth) / 2);
  EXPECT_EQ(rect.top, work.top + (work.bottom - work.top - kMainHeight) / 2);
}

// Moved to a monitor of 150 %: the suggested place at 1.5 times the size,
// and the title bar drags where it is drawn now, beyond the 100 % width.
TEST_F(BaseWindowDpiTest, TakesTheSuggestedPlaceAtTheNewDpi) {
  const HWND window = window_->window();
  EXPECT_NE(hit_at(window, {800, 20}), HTCAPTION);
  const RECT suggested{20, 30, 20 + 1080, 30 + 930};
  EXPECT_EQ(::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144),
                           reinterpret_cast<LPARAM>(&suggested)),
            0);
  EXPECT_EQ(window_->drawn_at(), 144);
  const RECT rect = window_rect(window);
  EXPECT_EQ(rect.left, 20);
  EXPECT_EQ(rect.top, 30);
  EXPECT_EQ(rect.right - rect.left, 1080);
  EXPECT_EQ(rect.bottom - rect.top, 930);
  EXPECT_EQ(hit_at(window, {800, 20}), HTCAPTION);
  EXPECT_NE(hit_at(window, {1030, 20}), HTCAPTION);  // the close button at 150 %
}

// At 200 % the main window (1440 x 1240) does not fit the work area: it is
// drawn at the largest DPI that fits, and kept inside the work area.
TEST_F(BaseWindowDpiTest, FitsTheWorkAreaWhereTheNewDpiIsTooLarge) {
  const HWND window = window_->window();
  const RECT work = work_area();
  const RECT suggested{100, 50, 100 + 1440, 50 + 1240};
  ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  const RECT rect = window_rect(window);
  const int dpi = window_->drawn_at();
  EXPECT_GT(dpi, 96);
  EXPECT_LT(dpi, 192);
  EXPECT_EQ(rect.right - rect.left, scale_to_dpi(kMainWidth, dpi));
  EXPECT_EQ(rect.bottom - rect.top, scale_to_dpi(kMainHeight, dpi));
  EXPECT_GE(rect.left, work.left);
  EXPECT_GE(rect.top, work.top);
  EXPECT_LE(rect.right, work.right);
  EXPECT_LE(rect.bottom, work.bottom);
  // One DPI more would not have fitted.
  EXPECT_TRUE(scale_to_dpi(kMainWidth, dpi + 1) > work.right - work.left ||
              scale_to_dpi(kMainHeight, dpi + 1) > work.bottom - work.top);

  // Back on a 100 % monitor: the design size again, where suggested.
  const RECT back{200, 100, 200 + kMainWidth, 100 + kMainHeight};
  ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&back));
  EXPECT_EQ(window_->drawn_at(), 96);
  const RECT restored = window_rect(window);
  EXPECT_EQ(restored.left, 200);
  EXPECT_EQ(restored.top, 100);
  EXPECT_EQ(restored.right - restored.left, kMainWidth);
  EXPECT_EQ(restored.bottom - restored.top, kMainHeight);
}

// Asked before a move, the window answers its design size at the new DPI,
// so the system's suggestion has the window's own size.
TEST_F(BaseWindowDpiTest, AnswersItsSizeAtAnotherDpi) {
  for (const auto& [dpi, width, height] :
       {std::tuple{96, 720, 620}, std::tuple{120, 900, 775}, std::tuple{144, 1080, 930}}) {
    SIZE size{0, 0};
    EXPECT_EQ(::SendMessageW(window_->window(), WM_GETDPISCALEDSIZE, dpi,
                             reinterpret_cast<LPARAM>(&size)),
              TRUE);
    EXPECT_EQ(size.cx, width) << dpi;
    EXPECT_EQ(size.cy, height) << dpi;
  }
  EXPECT_EQ(window_->drawn_at(), 96);  // asking moves nothing
}

}  // namespace
}  // namespace velmo
