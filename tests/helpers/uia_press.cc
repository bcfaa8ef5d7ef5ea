// Posts to a window, found by its title, the message its UI Automation
// Invoke posts for a button. Wine 8 cannot invoke a pattern across
// processes (it has no UiaGetPatternProvider), so the tests reach the
// window thread's half of a reader's press this way: whatever the message
// says, the window must act only where a click would.
//
//   velmo_uia_press.exe TITLE close|choose|secondary|primary
//
// Exit 0 when posted, 1 when there is no such window or the post failed, 2
// on a usage error.
#include <windows.h>

#include <cwchar>
#include <optional>

#include "layout/button.h"
#include "window/uia_element.h"
#include "windows_args.h"

namespace {

constexpr int kPressFailed = 1;
constexpr int kPressUsage = 2;

std::optional<velmo::Button> button_named(const wchar_t* name) {
  const struct {
    const wchar_t* name;
    velmo::Button button;
  } buttons[] = {{L"close", velmo::Button::kClose},
                 {L"choose", velmo::Button::kChooseDirectory},
                 {L"secondary", velmo::Button::kSecondary},
                 {L"primary", velmo::Button::kPrimary}};
  for (const auto& b : buttons) {
    if (std::wcscmp(name, b.name) == 0) {
      return b.button;
    }
  }
  return std::nullopt;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::optional<velmo::Button> button = argc == 3 ? button_named(argv[2]) : std::nullopt;
  if (!button) {
    velmo::test::write_utf8(STD_ERROR_HANDLE,
                            L"usage: velmo_uia_press.exe TITLE close|choose|secondary|primary\n");
    return kPressUsage;
  }
  const HWND window = ::FindWindowW(nullptr, argv[1]);
  if (window == nullptr ||
      !::PostMessageW(window, velmo::kUiaInvokeMessage, static_cast<WPARAM>(*button), 0)) {
    velmo::test::write_utf8(STD_OUTPUT_HANDLE, L"failed=post\n");
    return kPressFailed;
  }
  return 0;
}
