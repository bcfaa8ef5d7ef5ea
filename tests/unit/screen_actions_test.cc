#include "screen/screen_actions.h"

#include <gtest/gtest.h>

#include "fake_ui_services.h"
#include "screen/ui_events.h"
#include "ui_test_state.h"

namespace velmo {
namespace {

constexpr Screen kAllScreens[] = {Screen::Checking,          Screen::Ready,    Screen::Downloading,
                                  Screen::InstallInProgress, Screen::Finished, Screen::Failed,
                                  Screen::WaitingForExit};

bool worker_busy(Screen screen) {
  return screen == Screen::Downloading || screen == Screen::InstallInProgress;
}

class ScreenActionsTest : public testing::Test {
 protected:
  ScreenActionsTest() {
    fake_.check.report = *state_.report;
    fake_.check.report.os_label = "Windows 10 x64 · Build 19045";
    fake_.check.workbench_status = InstalledStatus::kOutdated;
  }

  AfterInput press(Button button) { return click(state_, button, fake_.services()); }

  // The tick after the worker of the step the click started has ended: its
  // result applied to the record.
  AfterEvents finish_step(test::FakeUiServices& fake) {
    EXPECT_EQ(fake.steps.size(), 1u);
    std::vector<WorkerEvent> events;
    events.push_back(fake.run_step());
    ReceiverSlot slot;
    return apply_events(state_, std::move(events), slot, fake.services());
  }

  test::FakeUiServices fake_;
  UiState state_ = test::checked_state(Screen::Ready, test::kNotInstalled);
};

TEST_F(ScreenActionsTest, CloseDestroysExceptWhileAWorkerRuns) {
  for (Screen screen : kAllScreens) {
    state_ = test::checked_state(screen, test::kNotInstalled);
    const bool allowed = !worker_busy(screen);
    EXPECT_EQ(close_requested(state_), allowed) << static_cast<int>(screen);
    EXPECT_EQ(press(Button::kClose), allowed ? AfterInput::DestroyWindow : AfterInput::Repaint)
        << static_cast<int>(screen);
  }
}

TEST_F(ScreenActionsTest, EveryButtonIsInertWhileAWorkerRuns) {
  fake_.chosen_folder = "E:\\新目录";
  const Button buttons[] = {Button::kClose, Button::kChooseDirectory, Button::kSecondary,
                            Button::kPrimary};
  for (Screen screen : {Screen::Downloading, Screen::InstallInProgress}) {
    for (Button button : buttons) {
      state_ = test::checked_state(screen, test::kNotInstalled);
      state_.progress = 42;
      EXPECT_EQ(press(button), AfterInput::Repaint);
      EXPECT_EQ(state_.screen, screen);
      EXPECT_EQ(state_.progress, 42);
      EXPECT_EQ(state_.install_dir->path, test::kTestInstallDir);
    }
  }
  EXPECT_EQ(fake_.dialogs, 0);
  EXPECT_EQ(fake_.policy_checks, 0);
  EXPECT_TRUE(fake_.steps.empty());
  EXPECT_TRUE(fake_.started.empty());
}

// While the window waits for a step of its own, what a button would do
// depends on the step's result: only the close button acts.
TEST_F(ScreenActionsTest, OnlyCloseActsWhileTheWindowWaitsForAStep) {
  fake_.chosen_folder = "E:\\新目录";
  for (Screen screen : {Screen::Checking, Screen::Ready, Screen::Finished, Screen::Failed,
                        Screen::WaitingForExit}) {
    for (Button button : {Button::kChooseDirectory, Button::kSecondary, Button::kPrimary}) {
      state_ = test::checked_state(screen, test::kNotInstalled);
      state_.step = WindowStep{WindowStepKind::kPolicyArrived};
      EXPECT_EQ(press(button), AfterInput::Repaint);
      EXPECT_EQ(state_.screen, screen);
      EXPECT_EQ(state_.step->kind, WindowStepKind::kPolicyArrived);
    }
    EXPECT_EQ(press(Button::kClose), AfterInput::DestroyWindow);
  }
  EXPECT_EQ(fake_.dialogs, 0);
  EXPECT_EQ(fake_.policy_checks, 0);
  EXPECT_TRUE(fake_.steps.empty());
  EXPECT_TRUE(fake_.installations.empty());
}

// The hand-over writes the launcher into the installation: nothing closes
// the window under it.
TEST_F(ScreenActionsTest, NothingActsWhileTheHandOverRuns) {
  state_ = test::checked_state(Screen::Finished, test::kCurrent);
  state_.step = WindowStep{WindowStepKind::kOpenWorkbench};
  EXPECT_FALSE(close_requested(state_));
  for (Button button :
       {Button::kClose, Button::kChooseDirectory, Button::kSecondary, Button::kPrimary}) {
    EXPECT_EQ(press(button), AfterInput::Repaint);
    EXPECT_EQ(state_.screen, Screen::Finished);
  }
  EXPECT_TRUE(fake_.steps.empty());
  state_.step = WindowStep{WindowStepKind::kRecheck};
  EXPECT_TRUE(close_requested(state_));
}

TEST_F(ScreenActionsTest, SecondaryRechecksFromEveryIdleScreen) {
  for (Screen screen : kAllScreens) {
    if (worker_busy(screen)) {
      continue;
    }
    test::FakeUiServices fake;
    fake.check = fake_.check;
    state_ = test::checked_state(screen, test::kNotInstalled);
    state_.progress = 77;
    state_.message = "旧消息";
    state_.intro_tick = 3;
    state_.policy_ready = true;

    EXPECT_EQ(click(state_, Button::kSecondary, fake.services()), AfterInput::Repaint);
    // The screen stays until the check has run.
    EXPECT_EQ(state_.screen, screen);
    EXPECT_EQ(state_.progress, 77);
    EXPECT_EQ(state_.message, "旧消息");
    EXPECT_EQ(fake.policy_checks, 0);

    EXPECT_EQ(finish_step(fake), AfterEvents::Applied);
    EXPECT_FALSE(state_.step.has_value());
    EXPECT_EQ(state_.screen, Screen::Checking);
    EXPECT_EQ(state_.progress, 4);
    EXPECT_FALSE(state_.message.has_value());
    EXPECT_EQ(state_.intro_tick, kIntroIdle);
    EXPECT_FALSE(state_.policy_ready);
    EXPECT_EQ(fake.policy_checks, 1);
    ASSERT_EQ(fake.checked_dirs.size(), 1u);
    EXPECT_EQ(fake.checked_dirs[0], test::kTestInstallDir);
    EXPECT_EQ(state_.report->os_label, "Windows 10 x64 · Build 19045");
    EXPECT_EQ(state_.workbench_state, InstalledStatus::kOutdated);
  }
}

TEST_F(ScreenActionsTest, CancelledFolderDialogChangesNothing) {
  state_ = test::checked_state(Screen::Failed, test::kNotInstalled);
  state_.message = "失败";
  state_.progress = 12;
  for (const std::optional<std::string>& answer :
       {std::optional<std::string>(), std::optional<std::string>("")}) {
    fake_.chosen_folder = answer;
    EXPECT_EQ(press(Button::kChooseDirectory), AfterInput::Repaint);
    EXPECT_EQ(state_.screen, Screen::Failed);
    EXPECT_EQ(state_.message, "失败");
    EXPECT_EQ(state_.progress, 12);
    EXPECT_FALSE(state_.install_dir->user_chosen);
  }
  EXPECT_EQ(fake_.dialogs, 2);
  EXPECT_TRUE(fake_.steps.empty());
  EXPECT_FALSE(state_.step.has_value());
}

TEST_F(ScreenActionsTest, ChosenFolderIsCheckedAndReady) {
  struct Case {
    bool supported;
    bool intro_running;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    test::FakeUiServices fake;
    fake.check = fake_.check;
    fake.check.report.supported = c.supported;
    fake.chosen_folder = "E:\\工具";
    state_ = test::checked_state(Screen::Failed, test::kNotInstalled);
    state_.message = "失败";

    EXPECT_EQ(click(state_, Button::kChooseDirectory, fake.services()), AfterInput::Repaint);
    // The folder is taken with its check's result.
    EXPECT_EQ(state_.screen, Screen::Failed);
    EXPECT_EQ(state_.install_dir->path, test::kTestInstallDir);

    EXPECT_EQ(finish_step(fake), AfterEvents::Applied);
    ASSERT_TRUE(state_.install_dir.has_value());
    EXPECT_EQ(state_.install_dir->path, "E:\\工具");
    EXPECT_TRUE(state_.install_dir->user_chosen);
    ASSERT_EQ(fake.checked_dirs.size(), 1u);
    EXPECT_EQ(fake.checked_dirs[0], "E:\\工具");
    EXPECT_EQ(fake.checked_releases[0], test::test_release());
    EXPECT_EQ(state_.workbench_state, InstalledStatus::kOutdated);
    EXPECT_EQ(state_.screen, Screen::Ready);
    EXPECT_EQ(state_.progress, 100);
    EXPECT_FALSE(state_.message.has_value());
    EXPECT_EQ(state_.intro_tick == 0, c.intro_running);
    EXPECT_EQ(state_.intro_tick == kIntroIdle, !c.intro_running);
  }
}

TEST_F(ScreenActionsTest, PrimaryDoesNothingOnScreensWithoutAnAction) {
  for (Screen screen : {Screen::Checking, Screen::Failed, Screen::WaitingForExit}) {
    state_ = test::checked_state(screen, test::kNotInstalled);
    state_.message = "保持";
    EXPECT_EQ(press(Button::kPrimary), AfterInput::Repaint);
    EXPECT_EQ(state_.screen, screen);
    EXPECT_EQ(state_.message, "保持");
  }
  EXPECT_TRUE(fake_.installations.empty());
  EXPECT_TRUE(fake_.started.empty());
}

TEST_F(ScreenActionsTest, PrimaryOnReadyStartsTheInstallation) {
  EXPECT_EQ(press(Button::kPrimary), AfterInput::Repaint);
  EXPECT_EQ(state_.screen, Screen::Downloading);
  EXPECT_EQ(fake_.installations.size(), 1u);
}

TEST_F(ScreenActionsTest, OpeningFromFinishedFailsOntoFailed) {
  state_ = test::checked_state(Screen::Finished, test::kCurrent);
  fake_.launcher = fail("写入启动器失败");
  EXPECT_EQ(press(Button::kPrimary), AfterInput::Repaint);
  EXPECT_EQ(state_.screen, Screen::Finished);
  EXPECT_TRUE(fake_.launcher_installs.empty()) << "the launcher is written on the worker";

  EXPECT_EQ(finish_step(fake_), AfterEvents::Applied);
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(state_.message, "写入启动器失败");
  EXPECT_TRUE(fake_.started.empty());
  EXPECT_FALSE(state_.step.has_value());
}

TEST_F(ScreenActionsTest, OpeningFromFinishedHandsOverAndEndsTheWindow) {
  state_ = test::checked_state(Screen::Finished, test::kCurrent);
  EXPECT_EQ(press(Button::kPrimary), AfterInput::Repaint);
  EXPECT_EQ(finish_step(fake_), AfterEvents::Quit);
  ASSERT_EQ(fake_.started.size(), 1u);
  EXPECT_EQ(fake_.started[0].arguments,
            (std::vector<std::string>{"--wait-for-process", "4242", "--launch-main"}));
  EXPECT_EQ(state_.screen, Screen::Finished);
}

}  // namespace
}  // namespace velmo
