// Runs the real assistant under the test display and looks at its window from
// outside, the way the user's desktop sees it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win/wide.h"
#include "test_process.h"
#include "window/base_window.h"

namespace velmo {
namespace {

using namespace std::chrono_literals;

// Each test launches the assistant executable named by VELMO_ASSISTANT_EXE; an ASSERT failing in
// SetUp skips the test body.
class AssistantWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    assistant_ = test::windows_path_from_env("VELMO_ASSISTANT_EXE");
    ASSERT_FALSE(assistant_.empty()) << "VELMO_ASSISTANT_EXE is not set";
  }

  // Gives nullopt when the process cannot be started; callers assert on it.
  std::optional<test::ChildProcess> start(const std::wstring& arguments) {
    return test::start_process(assistant_, arguments);
  }

  std::wstring assistant_;
};

// Titles longer than the 256-character buffer come back cut short.
std::wstring title_of(HWND window) {
  wchar_t title[256] = {};
  ::GetWindowTextW(window, title, static_cast<int>(std::size(title)));
  return title;
}

// Checks the outer size and that the window is centred on the primary screen. For example, a
// 1024-pixel-wide screen and a 720-pixel window give left = (1024 - 720) / 2 = 152, using integer
// division.
void expect_centred(HWND window, int width, int height) {
  RECT rect{};
  ASSERT_TRUE(::GetWindowRect(window, &rect));
  EXPECT_EQ(rect.right - rect.left, width);
  EXPECT_EQ(rect.bottom - rect.top, height);
  EXPECT_EQ(rect.left, (::GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(rect.top, (::GetSystemMetrics(SM_CYSCREEN) - height) / 2);
}

// A popup with no caption and no sizing frame; WS_EX_APPWINDOW is still expected to be set.
void expect_popup_window_class(HWND window) {
  const auto style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & WS_CAPTION);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_TRUE(ex_style & WS_EX_APPWINDOW);
  EXPECT_EQ(::GetClassLongPtrW(window, GCL_STYLE), 0x20003);
}

// Closes through WM_CLOSE and expects the process to end with code 0.
void close_and_expect_exit_zero(const test::ChildProcess& process, HWND window) {
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  // Waits up to 10 s; nullopt means the process is still running.
  const std::optional<DWORD> code = process.wait(10s);
  ASSERT_TRUE(code.has_value()) << "the assistant did not end after WM_CLOSE";
  EXPECT_EQ(*code, 0u);
}

// Expected window text and outer size for one command line.
struct WindowCase {
  const char* name;
  std::wstring arguments;
  std::wstring title;
  int width;
  int height;
};

class AssistantWindowShapeTest : public AssistantWindowTest,
                                 public testing::WithParamInterface<WindowCase> {};

// Each run mode shows one centred popup window of the assistant's class.
TEST_P(AssistantWindowShapeTest, ShowsItsCentredPopupWindow) {
  const WindowCase& c = GetParam();
  // Each case starts its own assistant process, which the test closes at the end.
  auto process = start(c.arguments);
  ASSERT_TRUE(process.has_value()) << "CreateProcess failed: " << ::GetLastError();
  // Waits up to 20 s for a window of the assistant's class owned by that process.
  HWND window = test::find_process_window(process->id(), kWindowClassName, 20s);
  ASSERT_NE(window, nullptr) << "no window of class VelmoOnlineBootstrapperPreview";
  EXPECT_EQ(title_of(window), c.title);
  expect_centred(window, c.width, c.height);
  expect_popup_window_class(window);
  close_and_expect_exit_zero(*process, window);
}

// The installer modes are 720 x 620 whether or not --install-dir is given; --preview-startup and
// --launch-main give the 620 x 250 window with the shorter title.
INSTANTIATE_TEST_SUITE_P(
    Modes,
    AssistantWindowShapeTest,
    testing::Values(WindowCase{"Assistant", L"", L"Velmo Qen 工作台智能安装引导器", 720, 620},
                    WindowCase{"AssistantWithInstallDir", L"--install-dir \"C:\\Velmo IDE\"",
                               L"Velmo Qen 工作台智能安装引导器", 720, 620},
                    WindowCase{"Preview", L"--preview-startup", L"Velmo Qen 工作台", 620, 250},
                    WindowCase{"LaunchWithoutInstallation", L"--launch-main", L"Velmo Qen 工作台",
                               620, 250}),
    [](const auto& info) { return std::string(info.param.name); });

struct HitPoint {
  int x;
  int y;
  LRESULT hit;
};

struct TitleBarCase {
  const char* name;
  std::wstring arguments;
  // Points are in client coordinates; a negative x lies left of the client area.
  std::vector<HitPoint> points;  // client coordinates
};

class TitleBarHitTest : public AssistantWindowTest,
                        public testing::WithParamInterface<TitleBarCase> {};

// The window answers WM_NCHITTEST through the layout's drag functions
// (is_title_bar_drag, is_startup_title_bar_drag): HTCAPTION, which lets
// the system drag it, exactly over their areas.
TEST_P(TitleBarHitTest, CaptionExactlyOverTheDragArea) {
  const TitleBarCase& c = GetParam();
  auto process = start(c.arguments);
  ASSERT_TRUE(process.has_value());
  HWND window = test::find_process_window(process->id(), kWindowClassName, 20s);
  ASSERT_NE(window, nullptr);
  for (const HitPoint& p : c.points) {
    POINT screen{p.x, p.y};
    // WM_NCHITTEST takes screen coordinates in lParam, so each client point is converted first.
    ASSERT_TRUE(::ClientToScreen(window, &screen));
    DWORD_PTR hit = 0;
    // SMTO_ABORTIFHUNG and a 5 s limit make a hung assistant fail this probe instead of blocking
    // the test; the result lands in hit.
    ASSERT_NE(::SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y),
                                    SMTO_ABORTIFHUNG, 5000, &hit),
              0)
        << p.x << "," << p.y;
    EXPECT_EQ(static_cast<LRESULT>(hit), p.hit) << p.x << "," << p.y;
  }
  close_and_expect_exit_zero(*process, window);
}

// The assistant's caption area is expected to span x 0..679 and y 0..33, so (680, 10) and (10, 34)
// are just outside it. The startup window's area spans x 0..619 and y 0..31.
INSTANTIATE_TEST_SUITE_P(Windows,
                         TitleBarHitTest,
                         testing::Values(TitleBarCase{"Assistant",
                                                      L"",
                                                      {{0, 0, HTCAPTION},
                                                       {679, 33, HTCAPTION},
                                                       {360, 17, HTCAPTION},
                                                       {680, 10, HTCLIENT},
                                                       {10, 34, HTCLIENT},
                                                       {-1, 10, HTCLIENT},
                                                       {400, 300, HTCLIENT}}},
                                         TitleBarCase{"Startup",
                                                      L"--preview-startup",
                                                      {{0, 0, HTCAPTION},
                                                       {619, 31, HTCAPTION},
                                                       {310, 16, HTCAPTION},
                                                       {10, 32, HTCLIENT},
                                                       {-1, 10, HTCLIENT},
                                                       {60, 100, HTCLIENT}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Escape arrives as a posted WM_KEYDOWN, and the process must exit with code 0 within 10 s.
TEST_F(AssistantWindowTest, EscapeClosesTheWindow) {
  auto process = start(L"--preview-startup --launch-main");
  ASSERT_TRUE(process.has_value());
  HWND window = test::find_process_window(process->id(), kWindowClassName, 20s);
  ASSERT_NE(window, nullptr);
  ::PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
  const std::optional<DWORD> code = process->wait(10s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0u);
}

TEST_F(AssistantWindowTest, WaitsForTheGivenProcessBeforeShowingItsWindow) {
  const std::wstring sleeper_exe = test::windows_path_from_env("VELMO_SLEEPER_EXE");
  ASSERT_FALSE(sleeper_exe.empty());
  auto sleeper = test::start_process(sleeper_exe, L"60000");
  ASSERT_TRUE(sleeper.has_value());

  // The assistant is told to wait for the sleeper's process id before it shows its window.
  auto process = start(L"--preview-startup --wait-for-process " + std::to_wstring(sleeper->id()));
  ASSERT_TRUE(process.has_value());
  // No window may appear within 2 s while the sleeper runs, and the assistant must still be
  // running rather than having exited.
  EXPECT_EQ(test::find_process_window(process->id(), kWindowClassName, 2s), nullptr)
      << "the window appeared while the awaited process was still running";
  EXPECT_TRUE(process->running());

  // After the sleeper is terminated, the window is expected within 20 s.
  sleeper->terminate();
  HWND window = test::find_process_window(process->id(), kWindowClassName, 20s);
  ASSERT_NE(window, nullptr) << "no window after the awaited process ended";
  close_and_expect_exit_zero(*process, window);
}

TEST_F(AssistantWindowTest, UnparsableWaitOperandDoesNotWait) {
  // "12a" is not a whole number, so the assistant is expected to show its window without waiting
  // for any process.
  auto process = start(L"--preview-startup --wait-for-process 12a");
  ASSERT_TRUE(process.has_value());
  HWND window = test::find_process_window(process->id(), kWindowClassName, 20s);
  ASSERT_NE(window, nullptr);
  close_and_expect_exit_zero(*process, window);
}

}  // namespace
}  // namespace velmo
