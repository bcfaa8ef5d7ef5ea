/*
 * Checks keyboard focus and key presses on the assistant's screens against the click rules, so
 * that the keyboard can reach and press only buttons a mouse click would act on. A parameterised
 * test drives next_focus forwards and backwards from no focus over each screen's expected Tab list
 * and checks the wrap-around. A second test walks every screen, with and without a pending window
 * step, and compares pressed_button and focus_ring_button with click_acts for each button in
 * kTabOrder.
 */
#include "screen/keyboard_focus.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "screen/screen_actions.h"
#include "ui_test_state.h"

namespace velmo {
namespace {

using B = Button;

// Builds an otherwise checked state that also waits on a pending window step; the Tab case built
// from it keeps only the close button reachable, while its screen alone would offer more.
UiState waiting_for_step(Screen screen) {
  UiState state = test::checked_state(screen, test::kNotInstalled);
  state.step = WindowStep{WindowStepKind::kPolicyArrived};
  return state;
}

// A Finished state whose pending step opens the workbench; while it hands over, no button takes
// the focus.
UiState handing_over() {
  UiState state = test::checked_state(Screen::Finished, test::kCurrent);
  state.step = WindowStep{WindowStepKind::kOpenWorkbench};
  return state;
}

struct TabCase {
  const char* name;
  UiState state;
  // Where repeated Tabs go from no focus; empty when nothing can take it.
  std::vector<Button> forwards;
};

// Each TabCase runs as its own test, named by its name field through the lambda given to the
// instantiation.
class TabOrderTest : public testing::TestWithParam<TabCase> {};

// Tab visits exactly the buttons a click would act on, in the order
// choose directory, secondary, primary, close, and wraps around; Shift+Tab
// goes the other way.
TEST_P(TabOrderTest, VisitsTheActingButtonsInOrder) {
  const UiState& state = GetParam().state;
  const std::vector<Button>& expected = GetParam().forwards;
  std::optional<Button> focus;
  // Two full rounds show the wrap: with four buttons, presses 0 to 7 expect index round % 4, so
  // press 4 lands on the first button again; an empty list skips the loop.
  for (size_t round = 0; round < 2 * expected.size(); ++round) {
    focus = next_focus(state, focus, false);
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(*focus, expected[round % expected.size()]) << round;
  }
  // Shift+Tab also starts from no focus, so its first press must land on the last button of the
  // forward list.
  focus.reset();
  for (size_t round = 0; round < expected.size(); ++round) {
    focus = next_focus(state, focus, true);
    ASSERT_TRUE(focus.has_value());
    EXPECT_EQ(*focus, expected[expected.size() - 1 - round]) << round;
  }
  // Only reached meaningfully for empty lists, where both loops ran zero times; neither a fresh
  // Tab nor a Shift+Tab from a focused primary button may return a focus.
  if (expected.empty()) {
    EXPECT_EQ(next_focus(state, std::nullopt, false), std::nullopt);
    EXPECT_EQ(next_focus(state, B::kPrimary, true), std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Screens,
    TabOrderTest,
    testing::Values(
        TabCase{"Ready",
                test::checked_state(Screen::Ready, test::kNotInstalled),
                {B::kChooseDirectory, B::kSecondary, B::kPrimary, B::kClose}},
        TabCase{"Finished",
                test::checked_state(Screen::Finished, test::kCurrent),
                {B::kChooseDirectory, B::kSecondary, B::kPrimary, B::kClose}},
        TabCase{"Failed",
                test::checked_state(Screen::Failed, test::kNotInstalled),
                {B::kChooseDirectory, B::kSecondary, B::kClose}},
        TabCase{"Checking",
                test::checked_state(Screen::Checking, test::kNotInstalled),
                {B::kChooseDirectory, B::kSecondary, B::kClose}},
        TabCase{"WaitingForStep", waiting_for_step(Screen::Ready), {B::kClose}},
        TabCase{"Downloading", test::checked_state(Screen::Downloading, test::kNotInstalled), {}},
        TabCase{"Installing",
                test::checked_state(Screen::InstallInProgress, test::kNotInstalled),
                {}},
        TabCase{"HandingOver", handing_over(), {}}),
    [](const testing::TestParamInfo<TabCase>& info) { return info.param.name; });

// A key presses a button only where a click on it would act, checked for
// every screen against the click rules themselves.
TEST(PressedButtonTest, KeysFollowTheClickRules) {
  // Fourteen screen states, each screen with and without a pending step, plus the hand-over state,
  // so the step rule is checked on every screen.
  std::vector<UiState> states;
  for (Screen screen :
       {Screen::Checking, Screen::Ready, Screen::Downloading, Screen::InstallInProgress,
        Screen::Finished, Screen::Failed, Screen::WaitingForExit}) {
    states.push_back(test::checked_state(screen, test::kNotInstalled));
    states.push_back(waiting_for_step(screen));
  }
  states.push_back(handing_over());
  for (const UiState& state : states) {
    // Enter is asked with the focus on close, so a result of primary shows that Enter ignores
    // where the focus is.
    const std::optional<Button> enter = pressed_button(state, PressKey::kEnter, B::kClose);
    EXPECT_EQ(enter.has_value(), click_acts(state, B::kPrimary));
    if (enter) {
      EXPECT_EQ(*enter, B::kPrimary) << "Enter presses the primary button wherever the focus is";
    }
    for (Button focused : kTabOrder) {
      const std::optional<Button> space = pressed_button(state, PressKey::kSpace, focused);
      EXPECT_EQ(space, click_acts(state, focused) ? std::optional<Button>(focused) : std::nullopt);
      // The focus ring is drawn on exactly the button Space would press, and on none where Space
      // does nothing.
      EXPECT_EQ(focus_ring_button(state, focused), space);
    }
    // Without a focus, Space presses nothing and no ring is drawn, on every state.
    EXPECT_EQ(pressed_button(state, PressKey::kSpace, std::nullopt), std::nullopt);
    EXPECT_EQ(focus_ring_button(state, std::nullopt), std::nullopt);
  }
}

// Pins the click rule itself, so the key tests above cannot pass merely because click_acts and the
// key rules changed together.
TEST(PressedButtonTest, PrimaryActsOnlyWhereItHasSomethingToDo) {
  EXPECT_TRUE(click_acts(test::checked_state(Screen::Ready, test::kNotInstalled), B::kPrimary));
  EXPECT_TRUE(click_acts(test::checked_state(Screen::Finished, test::kCurrent), B::kPrimary));
  for (Screen screen : {Screen::Checking, Screen::Failed, Screen::WaitingForExit,
                        Screen::Downloading, Screen::InstallInProgress}) {
    EXPECT_FALSE(click_acts(test::checked_state(screen, test::kNotInstalled), B::kPrimary));
  }
}

}  // namespace
}  // namespace velmo
