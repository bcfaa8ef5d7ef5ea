/*
 * Tests how a tick's drained worker events change the screen record: each event in a batch is
 * applied in arrival order, and a terminal event empties the slot. The fixture parks a run's queue
 * with park() and simulates the end of a window step with end_step(), which parks a step queue and
 * sends the fake's step result. Drains show that step results are applied only when the waiting
 * step's kind matches. While a step is pending, a run's events stay queued. Steps such as the
 * policy check and the workbench hand-over happen on the worker side, not inside the drain that
 * starts them.
 */
#include "screen/ui_events.h"

#include <gtest/gtest.h>

#include "fake_ui_services.h"
#include "screen/screen_actions.h"
#include "ui_test_state.h"

namespace velmo {
namespace {

class UiEventsTest : public testing::Test {
 protected:
  // Any step run through the fake returns this check: an empty report and an outdated workbench.
  // services_ is taken once, after the fake is set up.
  UiEventsTest() {
    fake_.check.report = EnvironmentReport{};
    fake_.check.workbench_status = InstalledStatus::kOutdated;
    services_ = fake_.services();
  }

  // Parks a fresh queue in the slot and returns its sending end.
  EventSender park() {
    ProgressChannel channel = open_progress_queue();
    slot_.park(std::move(channel.receiver));
    // The receiver goes into the slot and the sender is handed back by value; the queue stays
    // readable as long as the slot keeps that receiver.
    return channel.sender;
  }

  // Returns NoneWaiting when nothing could be read, Applied when events changed the record, and
  // Quit after a successful hand-over.
  AfterEvents drain() { return drain_and_apply(state_, slot_, services_); }

  // The worker of the step the record waits for ends: its result waits in
  // the slot.
  void end_step() {
    // The step's result is already in its queue, so the next drain() sees the step as finished.
    ProgressChannel channel = open_progress_queue();
    slot_.park_step(std::move(channel.receiver));
    channel.sender.send(fake_.run_step());
  }

  // Launchers started to open the workbench.
  size_t opened() const { return fake_.started.size(); }

  test::FakeUiServices fake_;
  UiState state_;
  ReceiverSlot slot_;
  UiServices services_;
};

TEST_F(UiEventsTest, NothingWaitingChangesNothing) {
  state_.message = "unchanged";
  // Both the absence of a receiver and an empty queue give NoneWaiting, and the record is left
  // untouched either way.
  EXPECT_EQ(drain(), AfterEvents::NoneWaiting) << "no receiver parked";
  EventSender sender = park();
  EXPECT_EQ(drain(), AfterEvents::NoneWaiting) << "an empty queue";
  EXPECT_EQ(state_.message, "unchanged");
  sender.send(WorkerEvent::progress(Component::Workbench, 3, "下载"));
  EXPECT_EQ(drain(), AfterEvents::Applied);
  EXPECT_EQ(state_.message, "下载");
}

TEST_F(UiEventsTest, TerminalEventEmptiesSlotButLaterEventsOfTheBatchStillApply) {
  EventSender sender = park();
  sender.send(WorkerEvent::progress(Component::Workbench, 40, "下载中"));
  // install_failed is terminal, yet the progress event queued after it in the same batch still
  // decides the final screen.
  sender.send(WorkerEvent::install_failed("失败了"));
  sender.send(WorkerEvent::progress(Component::WebView2Runtime, 55, "之后"));
  drain();
  EXPECT_FALSE(slot_.has_receiver());
  // The event after the terminal one was applied, in order.
  EXPECT_EQ(state_.screen, Screen::Downloading);
  EXPECT_EQ(state_.current_component, Component::WebView2Runtime);
  EXPECT_EQ(state_.progress, 55);
  EXPECT_EQ(state_.message, "之后");
  // Nothing more arrives from that run.
  sender.send(WorkerEvent::install_failed("too late"));
  drain();
  EXPECT_EQ(state_.message, "之后");
}

TEST_F(UiEventsTest, EventsOfOneTickApplyInArrivalOrder) {
  state_.report = EnvironmentReport{};
  EventSender sender = park();
  // Progress 100, then downloaded, which marks the workbench ready, then installing, which resets
  // progress to 0, moves to InstallInProgress and records the install start time. None of these is
  // terminal, so the receiver stays parked.
  sender.send(WorkerEvent::progress(Component::Workbench, 100, "完成下载"));
  sender.send(WorkerEvent::component_downloaded(Component::Workbench));
  sender.send(WorkerEvent::installing(Component::Workbench, "正在安装"));
  drain();
  EXPECT_TRUE(slot_.has_receiver());
  EXPECT_EQ(state_.screen, Screen::InstallInProgress);
  EXPECT_EQ(state_.progress, 0);
  EXPECT_EQ(state_.message, "正在安装");
  EXPECT_TRUE(state_.report->ready.contains(Component::Workbench));
  EXPECT_TRUE(install_start_time().get().has_value());
}

TEST_F(UiEventsTest, ProgressAbove100IsShownAs100) {
  EventSender sender = park();
  // Progress is clamped: 250 is stored as 100.
  sender.send(WorkerEvent::progress(Component::Workbench, 250, "x"));
  drain();
  EXPECT_EQ(state_.progress, 100);
}

// The check against the policy runs on a worker; the policy counts as
// ready only once that check has arrived.
TEST_F(UiEventsTest, PolicyReadyChecksTheEnvironmentAgainOnAWorker) {
  state_.install_dir = InstallDir{"D:\\IDE", false};
  state_.message = "old";
  EventSender sender = park();
  // The first drain only stores the release and opens a kPolicyArrived step; the environment check
  // against the directory and the release has not run yet.
  sender.send(WorkerEvent::policy_ready(test::test_release()));
  drain();
  EXPECT_FALSE(state_.policy_ready);
  EXPECT_EQ(state_.release, test::test_release());
  ASSERT_TRUE(state_.step.has_value());
  EXPECT_EQ(state_.step->kind, WindowStepKind::kPolicyArrived);
  EXPECT_TRUE(fake_.checked_dirs.empty()) << "nothing runs on the window thread";
  EXPECT_EQ(state_.message, "old");
  EXPECT_TRUE(slot_.has_receiver());  // not terminal

  // Ending the step runs the fake's check once with D:\IDE and the stored release. Only then does
  // policy_ready become true and the step close, while the fake's rating and report are copied in
  // and the message is cleared.
  end_step();
  drain();
  EXPECT_TRUE(state_.policy_ready);
  EXPECT_FALSE(state_.step.has_value());
  ASSERT_EQ(fake_.checked_dirs.size(), 1u);
  EXPECT_EQ(fake_.checked_dirs[0], "D:\\IDE");
  EXPECT_EQ(fake_.checked_releases[0], test::test_release());
  EXPECT_EQ(state_.workbench_state, InstalledStatus::kOutdated);
  EXPECT_TRUE(state_.report.has_value());
  EXPECT_FALSE(state_.message.has_value());
}

// A run's events wait while the window waits for a step: the chosen
// folder's check comes first, and the policy then checks that folder.
TEST_F(UiEventsTest, RunEventsWaitForTheStepTheWindowWaitsFor) {
  state_.screen = Screen::Checking;
  state_.install_dir = InstallDir{"D:\\IDE", false};
  fake_.chosen_folder = "E:\\工具";
  EventSender sender = park();
  // The directory click opens a kChosenDirectory step before the policy arrives, so the policy
  // event has to wait behind it.
  click(state_, Button::kChooseDirectory, services_);
  sender.send(WorkerEvent::policy_ready(test::test_release()));
  drain();
  EXPECT_FALSE(state_.release.has_value()) << "the policy waits in its queue";
  EXPECT_EQ(state_.step->kind, WindowStepKind::kChosenDirectory);

  end_step();
  drain();
  EXPECT_EQ(state_.screen, Screen::Ready);
  EXPECT_EQ(state_.install_dir->path, "E:\\工具");
  EXPECT_FALSE(state_.step.has_value());

  // With the step finished, this drain can read the waiting policy event, which opens the policy's
  // own step.
  drain();
  EXPECT_EQ(state_.release, test::test_release());
  EXPECT_EQ(state_.step->kind, WindowStepKind::kPolicyArrived);
  end_step();
  drain();
  EXPECT_TRUE(state_.policy_ready);
  // Both checks used the chosen folder. The first ran without a release, because the policy had
  // not yet been applied, and the second ran with it.
  EXPECT_EQ(fake_.checked_dirs, (std::vector<std::optional<std::string>>{"E:\\工具", "E:\\工具"}));
  EXPECT_EQ(fake_.checked_releases,
            (std::vector<std::optional<VerifiedRelease>>{std::nullopt, test::test_release()}));
}

// A result no step waits for changes nothing.
TEST_F(UiEventsTest, StepResultsNobodyWaitsForAreDropped) {
  state_.screen = Screen::Failed;
  state_.message = "失败";
  EventSender sender = park();
  EnvironmentCheck check;
  check.workbench_status = InstalledStatus::kCurrent;
  // With no step open, both the check result and the open failure are read and dropped; the drain
  // still reports Applied.
  sender.send(WorkerEvent::environment_checked(check));
  sender.send(WorkerEvent::workbench_open_failed("x"));
  EXPECT_EQ(drain(), AfterEvents::Applied);
  sender.send(WorkerEvent::workbench_opened());
  EXPECT_EQ(drain(), AfterEvents::Applied);
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(state_.message, "失败");
  // kNotInstalled is the record's starting rating, which shows that the kCurrent check above was
  // ignored.
  EXPECT_EQ(state_.workbench_state, InstalledStatus::kNotInstalled);
  EXPECT_FALSE(state_.policy_ready);

  // Nor does a check's result end a hand-over, or the other way round.
  ProgressChannel step = open_progress_queue();
  slot_.park_step(std::move(step.receiver));
  state_.step = WindowStep{WindowStepKind::kOpenWorkbench};
  // A check result does not close an open-workbench step, and below, an opened result does not
  // close a policy step: results are matched to the kind of step that is waiting.
  step.sender.send(WorkerEvent::environment_checked(check));
  drain();
  EXPECT_EQ(state_.workbench_state, InstalledStatus::kNotInstalled);
  EXPECT_EQ(state_.step->kind, WindowStepKind::kOpenWorkbench);
  state_.step = WindowStep{WindowStepKind::kPolicyArrived};
  step.sender.send(WorkerEvent::workbench_opened());
  EXPECT_EQ(drain(), AfterEvents::Applied);
  EXPECT_EQ(state_.step->kind, WindowStepKind::kPolicyArrived);
}

TEST_F(UiEventsTest, PolicyFailedShowsTheMessage) {
  state_.policy_ready = true;
  state_.intro_tick = 3;
  EventSender sender = park();
  // Policy failure is terminal: it clears policy_ready, stops the title animation and empties the
  // slot.
  sender.send(WorkerEvent::policy_failed("连接正式更新服务失败：x"));
  drain();
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(state_.message, "连接正式更新服务失败：x");
  EXPECT_FALSE(state_.policy_ready);
  EXPECT_EQ(state_.intro_tick, kIntroIdle);
  EXPECT_FALSE(slot_.has_receiver());
}

TEST_F(UiEventsTest, ComponentInstalledMarksWorkbenchCurrentEvenWithoutReport) {
  EventSender sender = park();
  // Without a report there is nothing to mark present, yet the workbench is still rated current
  // and progress is set to 100.
  sender.send(WorkerEvent::component_installed(Component::Workbench));
  drain();
  EXPECT_EQ(state_.workbench_state, InstalledStatus::kCurrent);
  EXPECT_EQ(state_.progress, 100);
}

TEST_F(UiEventsTest, ComponentInstalledSetsPresentAndReady) {
  state_.report = EnvironmentReport{};
  EventSender sender = park();
  // Installing the runtime marks it both present and ready but leaves the workbench rating alone.
  sender.send(WorkerEvent::component_installed(Component::WebView2Runtime));
  drain();
  EXPECT_TRUE(state_.report->present.contains(Component::WebView2Runtime));
  EXPECT_TRUE(state_.report->ready.contains(Component::WebView2Runtime));
  EXPECT_EQ(state_.workbench_state, InstalledStatus::kNotInstalled);
}

TEST_F(UiEventsTest, InstallCompletedTextDependsOnUpdate) {
  state_.is_update = true;
  EventSender sender = park();
  sender.send(WorkerEvent::install_completed());
  EXPECT_EQ(drain(), AfterEvents::Applied);
  EXPECT_EQ(state_.screen, Screen::Finished);
  EXPECT_EQ(state_.message, "VelmoQen工作台已经更新完成。");
  // open_after_finish is false here, so completion only shows the text and nothing is launched.
  EXPECT_EQ(opened(), 0u);

  state_.is_update = false;
  // A new queue is parked for the second completion, this time with is_update false.
  sender = park();
  sender.send(WorkerEvent::install_completed());
  drain();
  EXPECT_EQ(state_.message, "全部缺失组件已经安装完成。");
}

TEST_F(UiEventsTest, InstallCompletedOpensWorkbenchOnceAndQuits) {
  state_.screen = Screen::InstallInProgress;
  state_.open_after_finish = true;
  state_.install_dir = InstallDir{"D:\\IDE", false};
  EventSender sender = park();
  sender.send(WorkerEvent::install_completed());
  // Completion with open_after_finish clears the flag and hands over on a worker, so nothing is
  // launched within this drain.
  EXPECT_EQ(drain(), AfterEvents::Applied);
  // The installation's screen stays while the hand-over runs on a worker.
  EXPECT_EQ(state_.screen, Screen::InstallInProgress);
  EXPECT_EQ(opened(), 0u);
  EXPECT_FALSE(state_.open_after_finish);

  end_step();
  // The hand-over's result then starts the launcher once, and the drain asks the window to quit.
  EXPECT_EQ(drain(), AfterEvents::Quit);
  EXPECT_EQ(opened(), 1u);
  EXPECT_TRUE(fake_.steps.empty());
}

TEST_F(UiEventsTest, InstallCompletedWithoutInstallDirFails) {
  state_.open_after_finish = true;
  EventSender sender = park();
  sender.send(WorkerEvent::install_completed());
  // With no install directory no hand-over step starts; the screen fails with its own message.
  EXPECT_EQ(drain(), AfterEvents::Applied);
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(state_.message, "没有可用的 IDE 安装目录。");
  EXPECT_EQ(opened(), 0u);
  EXPECT_TRUE(fake_.steps.empty());
}

TEST_F(UiEventsTest, FailedOpeningShowsItsMessage) {
  state_.open_after_finish = true;
  state_.install_dir = InstallDir{"D:\\IDE", false};
  fake_.installed = false;
  // The start time is set so that the test can show the failed opening clears it.
  install_start_time().set(fake_.now);
  EventSender sender = park();
  sender.send(WorkerEvent::install_completed());
  EXPECT_EQ(drain(), AfterEvents::Applied);
  // fake_.installed is false, so the hand-over's result is a failure: screen Failed, progress 100,
  // no step left.
  end_step();
  EXPECT_EQ(drain(), AfterEvents::Applied);
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(state_.message, "没有检测到完整的 IDE 安装结果，无法打开程序。");
  EXPECT_EQ(state_.progress, 100);
  EXPECT_FALSE(install_start_time().get().has_value());
  EXPECT_FALSE(state_.step.has_value());
}

TEST_F(UiEventsTest, LaunchEvents) {
  EventSender sender = park();
  // Both launch outcomes are terminal: each empties the slot. Success also clears the message and
  // shows Finished.
  sender.send(WorkerEvent::launch_failed("没有找到"));
  drain();
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(state_.message, "没有找到");
  EXPECT_FALSE(slot_.has_receiver());

  sender = park();
  sender.send(WorkerEvent::launch_succeeded());
  drain();
  EXPECT_EQ(state_.screen, Screen::Finished);
  EXPECT_FALSE(state_.message.has_value());
  EXPECT_FALSE(slot_.has_receiver());
}

}  // namespace
}  // namespace velmo
