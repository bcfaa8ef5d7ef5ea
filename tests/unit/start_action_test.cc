/*
 * Tests start_action, the start step taken on the Ready screen, against a FakeUiServices that
 * records probed paths, queued installations, worker steps and started programs. Each test starts
 * from a checked Ready state, adjusts the state or the fake, calls the action, and checks the
 * screen, message and flags along with what the fake recorded. The cases cover refusal off Ready
 * or without a supported report, failure without an install directory, a download of the missing
 * runtime, an update that starts or that waits for a running workbench, a failed in-use query, and
 * a run with nothing to install that ends by opening the program on the next click.
 */
#include "screen/start_action.h"

#include <gtest/gtest.h>

#include "fake_ui_services.h"
#include "screen/screen_actions.h"
#include "screen/ui_events.h"
#include "ui_test_state.h"

namespace velmo {
namespace {

class StartActionTest : public testing::Test {
 protected:
  // start() returns whether start_action acted. Every case that returns false below also leaves
  // the screen unchanged.
  bool start() { return start_action(state_, fake_.services()); }

  test::FakeUiServices fake_;
  UiState state_ = test::checked_state(Screen::Ready, test::kNotInstalled);
};

// The action returns false for every other screen, for an unsupported report and for a reset
// report, and no installation is queued in any of these cases.
TEST_F(StartActionTest, ActsOnlyOnReadyWithASupportedReport) {
  const Screen others[] = {Screen::Checking, Screen::Downloading, Screen::InstallInProgress,
                           Screen::Finished, Screen::Failed,      Screen::WaitingForExit};
  for (Screen screen : others) {
    state_ = test::checked_state(screen, test::kNotInstalled);
    EXPECT_FALSE(start()) << static_cast<int>(screen);
    EXPECT_EQ(state_.screen, screen);
  }
  state_ = test::checked_state(Screen::Ready, test::kNotInstalled, false);
  EXPECT_FALSE(start());
  state_ = test::checked_state(Screen::Ready, test::kNotInstalled);
  state_.report.reset();
  EXPECT_FALSE(start());
  EXPECT_EQ(state_.screen, Screen::Ready);
  EXPECT_TRUE(fake_.installations.empty());
}

TEST_F(StartActionTest, WithoutInstallDirFails) {
  state_.install_dir.reset();
  // A nonzero intro_tick is put back to kIntroIdle on failure. The call still returns true,
  // because the state moved to Failed even though nothing was queued.
  state_.intro_tick = 5;
  EXPECT_TRUE(start());
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(state_.message, "没有可用的 IDE 安装目录。");
  EXPECT_EQ(state_.intro_tick, kIntroIdle);
  EXPECT_TRUE(fake_.installations.empty());
}

TEST_F(StartActionTest, MissingRuntimeIsDownloadedFirst) {
  state_.report->present.set(Component::WebView2Runtime, false);
  // The action clears auto_continue when a download starts, so a flag left over from an earlier
  // wait does not carry into this run.
  state_.auto_continue = true;
  EXPECT_TRUE(start());
  EXPECT_EQ(state_.screen, Screen::Downloading);
  EXPECT_EQ(state_.progress, 0);
  EXPECT_EQ(state_.current_component, Component::WebView2Runtime);
  EXPECT_EQ(state_.message, "正在准备下载 WebView2 Evergreen 运行环境。");
  EXPECT_FALSE(state_.is_update);
  EXPECT_FALSE(state_.auto_continue);
  // A fresh install never asks who holds the program.
  EXPECT_TRUE(fake_.probed_paths.empty());
  // Exactly one installation is queued. It carries the install directory, the runtime-missing and
  // workbench-not-current flags, and the test release, which is what the download worker acts on.
  ASSERT_EQ(fake_.installations.size(), 1u);
  EXPECT_EQ(fake_.installations[0].install_dir, test::kTestInstallDir);
  EXPECT_FALSE(fake_.installations[0].webview2_present);
  EXPECT_FALSE(fake_.installations[0].workbench_current);
  EXPECT_EQ(fake_.installations[0].release, test::test_release());
}

TEST_F(StartActionTest, UpdateOfAnIdleWorkbenchStarts) {
  // An outdated workbench turns the run into an update. Before anything is queued, the main
  // program path inside the install directory is probed once to see whether it is in use, and the
  // fake reports it idle by default.
  state_ = test::checked_state(Screen::Ready, test::kOutdated);
  EXPECT_TRUE(start());
  EXPECT_TRUE(state_.is_update);
  ASSERT_EQ(fake_.probed_paths.size(), 1u);
  EXPECT_EQ(fake_.probed_paths[0], "D:\\IDE\\VelmoQen工作台.exe");
  EXPECT_EQ(state_.screen, Screen::Downloading);
  EXPECT_EQ(state_.current_component, Component::Workbench);
  EXPECT_EQ(state_.message, "正在准备下载 VelmoQen工作台 v2.3.4。");
  ASSERT_EQ(fake_.installations.size(), 1u);
  EXPECT_TRUE(fake_.installations[0].webview2_present);
}

TEST_F(StartActionTest, UpdateOfARunningWorkbenchWaits) {
  state_ = test::checked_state(Screen::Ready, test::kOutdated);
  // The General component and the leftover poll count check that waiting resets both: the
  // component becomes the workbench and exit_poll_ticks restarts at 0.
  state_.current_component = Component::General;
  state_.exit_poll_ticks = 9;
  // in_use answers the probe. When it is true, the flow goes to WaitingForExit with auto_continue
  // set, so the update can resume once the workbench exits, and nothing is queued yet.
  fake_.in_use = true;
  EXPECT_TRUE(start());
  EXPECT_EQ(state_.screen, Screen::WaitingForExit);
  EXPECT_TRUE(state_.auto_continue);
  EXPECT_EQ(state_.current_component, Component::Workbench);
  EXPECT_EQ(state_.exit_poll_ticks, 0u);
  EXPECT_EQ(state_.message, "正在等待旧工作台正常退出；退出后将自动继续更新。");
  EXPECT_TRUE(fake_.installations.empty());
}

TEST_F(StartActionTest, FailedInUseQueryFails) {
  state_ = test::checked_state(Screen::Ready, test::kOutdated);
  // in_use can also hold an error. Its text becomes the Failed message unchanged, and no
  // installation is queued.
  fake_.in_use = fail("重启管理器会话失败：5");
  EXPECT_TRUE(start());
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(state_.message, "重启管理器会话失败：5");
  EXPECT_TRUE(fake_.installations.empty());
}

// Everything present: Finished without opening anything; the next click on
// "打开程序" opens the workbench.
TEST_F(StartActionTest, NothingMissingFinishesAndTheNextClickOpens) {
  state_ = test::checked_state(Screen::Ready, test::kCurrent);
  state_.auto_continue = true;
  // On Ready, a primary click runs the start step. With everything current it goes straight to
  // Finished at 100% and clears auto_continue, without queuing an installation or starting the
  // program.
  EXPECT_EQ(click(state_, Button::kPrimary, fake_.services()), AfterInput::Repaint);
  EXPECT_EQ(state_.screen, Screen::Finished);
  EXPECT_EQ(state_.progress, 100);
  EXPECT_EQ(state_.message, "当前所需组件均已安装。");
  EXPECT_FALSE(state_.auto_continue);
  EXPECT_TRUE(fake_.installations.empty());
  EXPECT_TRUE(fake_.started.empty());

  // The hand-over runs on a worker; its success ends the window.
  EXPECT_EQ(click(state_, Button::kPrimary, fake_.services()), AfterInput::Repaint);
  // On Finished, the second primary click only queues one worker step in the fake. run_step
  // executes that step and returns its event, which is then fed back as apply_events would receive
  // it.
  ASSERT_EQ(fake_.steps.size(), 1u);
  std::vector<WorkerEvent> opened;
  opened.push_back(fake_.run_step());
  ReceiverSlot slot;
  // Applying the event starts the program once and returns Quit, which ends the window. The
  // ReceiverSlot is just a default one here.
  EXPECT_EQ(apply_events(state_, std::move(opened), slot, fake_.services()), AfterEvents::Quit);
  EXPECT_EQ(fake_.started.size(), 1u);
}

}  // namespace
}  // namespace velmo
