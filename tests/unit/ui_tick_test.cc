/*
 * Tests the per-tick update of the screen record: the check bar's progress and its cap until the
 * policy arrives, and how the check ends. It also covers the title animation, the install sweep,
 * and the repaint answer. WaitingForExit tests enter the wait through start_action, with the
 * workbench in use. From then on, every 22nd tick probes the workbench program and, once the
 * program is gone, runs the start action again. The OnTimerTest cases go through on_timer, which
 * drains the slot's events before ticking. There, a hand-over's step result turns into Quit.
 */
#include "screen/ui_tick.h"

#include <gtest/gtest.h>

#include "fake_ui_services.h"
#include "screen/screen_actions.h"
#include "screen/start_action.h"
#include "screen/ui_events.h"
#include "ui_test_state.h"

namespace velmo {
namespace {

// The install directory from checked_state joined with the workbench program's name; this is the
// path each exit probe looks at.
constexpr char kWorkbenchExe[] = "D:\\IDE\\VelmoQen工作台.exe";

class UiTickTest : public testing::Test {
 protected:
  // The third argument is false, so these ticks run as if no events had been applied.
  bool tick_once() { return tick(state_, fake_.services(), false); }

  // Ticks `count` times; true when any of them asked for a repaint.
  bool tick_times(int count) {
    bool repaint = false;
    for (int i = 0; i < count; ++i) {
      // tick_once() comes first so it runs on every pass; written the other way round, || would
      // skip every tick after the first repaint.
      repaint = tick_once() || repaint;
    }
    return repaint;
  }

  test::FakeUiServices fake_;
  UiState state_ = test::checked_state(Screen::Checking, test::kNotInstalled);
};

TEST_F(UiTickTest, CheckingStopsAt94WithoutPolicy) {
  state_.progress = 0;
  // Progress climbs 3 per tick, reaching 93 after 31 ticks. Without the policy it then stops at 94
  // however long it ticks, but it keeps asking for repaints.
  for (int i = 1; i <= 31; ++i) {
    EXPECT_TRUE(tick_once());
    EXPECT_EQ(state_.progress, 3 * i);
  }
  EXPECT_TRUE(tick_times(40));
  EXPECT_EQ(state_.progress, 94);
  EXPECT_EQ(state_.screen, Screen::Checking);
}

TEST_F(UiTickTest, PolicyReleasesTheCapAndEndsTheCheckAt100) {
  state_.progress = 94;
  state_.policy_ready = true;
  // With the policy, 94 goes to 97 and then to 100, clamped. Reaching 100 moves to Ready on that
  // same tick.
  tick_once();
  EXPECT_EQ(state_.progress, 97);
  EXPECT_EQ(state_.screen, Screen::Checking);
  tick_once();
  EXPECT_EQ(state_.progress, 100);
  EXPECT_EQ(state_.screen, Screen::Ready);
  // The title animation started with the screen and advanced once.
  EXPECT_EQ(state_.intro_tick, 1u);
  EXPECT_TRUE(fake_.installations.empty());
}

// While the window waits for a step of its own the bar and the title still
// animate, but the check does not end: what comes next needs the step's
// result.
TEST_F(UiTickTest, WhileAStepRunsTheCheckAnimatesButDoesNotEnd) {
  state_.progress = 91;
  state_.policy_ready = true;
  state_.auto_continue = true;
  state_.intro_tick = 0;
  state_.step = WindowStep{WindowStepKind::kChosenDirectory, "E:\\工具"};
  // Five ticks take 91 up to 100 and the title's counter up to 5, but the open step keeps the
  // screen on Checking and starts nothing.
  EXPECT_TRUE(tick_times(5));
  EXPECT_EQ(state_.progress, 100);
  EXPECT_EQ(state_.intro_tick, 5u);
  EXPECT_EQ(state_.screen, Screen::Checking);
  EXPECT_TRUE(fake_.installations.empty());

  state_.step.reset();
  // Once the step is gone, auto_continue carries the finished check straight into a download.
  tick_once();
  EXPECT_EQ(state_.screen, Screen::Downloading);
}

TEST_F(UiTickTest, IntroAnimationRuns35TicksThenIdles) {
  state_ = test::checked_state(Screen::Ready, test::kNotInstalled);
  state_.intro_tick = 0;
  // Ticks 1 to 34 count the animation up; the 35th sets it idle, and from then on an idle Ready
  // screen needs no repaint.
  EXPECT_TRUE(tick_times(34));
  EXPECT_EQ(state_.intro_tick, 34u);
  EXPECT_TRUE(tick_once());
  EXPECT_EQ(state_.intro_tick, kIntroIdle);
  EXPECT_FALSE(tick_once());
}

struct CheckEndCase {
  const char* name;
  InstalledStatus ws;
  bool supported;
  bool has_report;
  bool webview2_present;
  bool auto_continue;
  Screen screen;
  bool intro_running;
  bool installation_started;
};

// The table shows that a current workbench with the runtime present finishes whatever
// auto_continue says. Without the runtime it acts like a missing install. An unsupported system or
// a missing report stays on Ready with no installation and no title animation. Whenever an
// installation starts, the animation does not.
const CheckEndCase kCheckEndCases[] = {
    {"NotInstalledWaitsForTheClick", test::kNotInstalled, true, true, true, false, Screen::Ready,
     true, false},
    {"NotInstalledContinuesByItself", test::kNotInstalled, true, true, true, true,
     Screen::Downloading, false, true},
    {"CurrentIsFinished", test::kCurrent, true, true, true, false, Screen::Finished, true, false},
    {"CurrentIsFinishedEvenWhenAsked", test::kCurrent, true, true, true, true, Screen::Finished,
     true, false},
    {"CurrentWithoutRuntimeContinues", test::kCurrent, true, true, false, true, Screen::Downloading,
     false, true},
    {"CurrentWithoutRuntimeWaits", test::kCurrent, true, true, false, false, Screen::Ready, true,
     false},
    {"UnsupportedStaysReady", test::kNotInstalled, false, true, true, true, Screen::Ready, false,
     false},
    {"NoReportStaysReady", test::kNotInstalled, true, false, true, true, Screen::Ready, false,
     false},
};

class CheckEndTest : public UiTickTest, public testing::WithParamInterface<CheckEndCase> {};

TEST_P(CheckEndTest, ScreenAfterTheCheck) {
  const CheckEndCase& c = GetParam();
  state_ = test::checked_state(Screen::Checking, c.ws, c.supported);
  state_.report->present.set(Component::WebView2Runtime, c.webview2_present);
  if (!c.has_report) {
    state_.report.reset();
  }
  state_.auto_continue = c.auto_continue;
  state_.policy_ready = true;
  // 99 plus 3 is clamped to 100, so one tick ends the check.
  state_.progress = 99;

  EXPECT_TRUE(tick_once());

  EXPECT_EQ(state_.screen, c.screen);
  EXPECT_EQ(state_.intro_tick != kIntroIdle, c.intro_running);
  EXPECT_EQ(fake_.installations.size(), c.installation_started ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         CheckEndTest,
                         testing::ValuesIn(kCheckEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTickTest, InstallSweepAdvancesAndRepaints) {
  state_ = test::checked_state(Screen::InstallInProgress, test::kNotInstalled);
  // Each InstallInProgress tick moves the sweep on by 5.
  state_.install_sweep = 10;
  EXPECT_TRUE(tick_once());
  EXPECT_EQ(state_.install_sweep, 15u);
}

TEST_F(UiTickTest, RepaintAnswer) {
  struct Case {
    Screen screen;
    bool events_applied;
    bool repaint;
  };
  // Checking and InstallInProgress animate, so they always repaint; the other screens repaint only
  // when events were applied on this tick.
  const Case cases[] = {
      {Screen::Ready, false, false},
      {Screen::Ready, true, true},
      {Screen::Finished, false, false},
      {Screen::Failed, false, false},
      {Screen::Failed, true, true},
      {Screen::Downloading, false, false},
      {Screen::Downloading, true, true},
      {Screen::Checking, false, true},
      {Screen::InstallInProgress, false, true},
  };
  for (const Case& c : cases) {
    UiState state = test::checked_state(c.screen, test::kNotInstalled);
    EXPECT_EQ(tick(state, fake_.services(), c.events_applied), c.repaint)
        << static_cast<int>(c.screen) << " " << c.events_applied;
  }
}

// The wait as the product enters it: the start action of an update found
// the workbench running (auto_continue is then always on).
class WaitingForExitTest : public UiTickTest {
 protected:
  // probed_paths is cleared after start_action's own probe, so tests count only the probes that
  // ticks make.
  WaitingForExitTest() {
    state_ = test::checked_state(Screen::Ready, test::kOutdated);
    fake_.in_use = true;
    EXPECT_TRUE(start_action(state_, fake_.services()));
    EXPECT_EQ(state_.screen, Screen::WaitingForExit);
    EXPECT_TRUE(state_.auto_continue);
    fake_.probed_paths.clear();
  }
};

TEST_F(WaitingForExitTest, ProbesEvery22Ticks) {
  // Ticks 1 to 21 neither probe nor repaint; the 22nd probes, finds the program still in use, and
  // resets the counter to 0.
  EXPECT_FALSE(tick_times(21));
  EXPECT_TRUE(fake_.probed_paths.empty());
  // Still in use: nothing changes and nothing needs painting.
  EXPECT_FALSE(tick_once());
  ASSERT_EQ(fake_.probed_paths.size(), 1u);
  EXPECT_EQ(fake_.probed_paths[0], kWorkbenchExe);
  EXPECT_EQ(state_.exit_poll_ticks, 0u);
  tick_times(21);
  EXPECT_EQ(fake_.probed_paths.size(), 1u);
  tick_once();
  EXPECT_EQ(fake_.probed_paths.size(), 2u);
  EXPECT_EQ(state_.screen, Screen::WaitingForExit);
}

TEST_F(WaitingForExitTest, ExitSeenContinuesTheUpdateWithoutAClick) {
  tick_times(21);
  fake_.in_use = false;
  // The poll's probe sees the program gone, so the start action runs and probes again, starting a
  // download into D:\IDE with auto_continue cleared.
  EXPECT_TRUE(tick_once());
  // The start action ran again: it probed once more and started the run.
  EXPECT_EQ(fake_.probed_paths.size(), 2u);
  ASSERT_EQ(fake_.installations.size(), 1u);
  EXPECT_EQ(fake_.installations[0].install_dir, test::kTestInstallDir);
  EXPECT_EQ(state_.screen, Screen::Downloading);
  EXPECT_EQ(state_.message, "正在准备下载 VelmoQen工作台 v2.3.4。");
  EXPECT_FALSE(state_.auto_continue);
}

// Once the exit is seen the start action runs and probes again; what it
// finds decides the next screen. The title animation never starts over it.
struct ExitSeenCase {
  const char* name;
  Result<bool> second_probe;
  Screen screen;
  const char* message;
  bool auto_continue;
  bool installation_started;
};

const ExitSeenCase kExitSeenCases[] = {
    {"StillGoneDownloads", false, Screen::Downloading, "正在准备下载 VelmoQen工作台 v2.3.4。",
     false, true},
    {"RunningAgainWaitsAgain", true, Screen::WaitingForExit,
     "正在等待旧工作台正常退出；退出后将自动继续更新。", true, false},
    {"SecondProbeFailureFails", fail("查询占用进程失败，错误码 5。"), Screen::Failed,
     "查询占用进程失败，错误码 5。", true, false},
};

class ExitSeenTest : public WaitingForExitTest, public testing::WithParamInterface<ExitSeenCase> {};

TEST_P(ExitSeenTest, StartActionDecides) {
  const ExitSeenCase& c = GetParam();
  // The poll's probe reports the exit, and the start action's probe returns second_probe. Except
  // when a download starts, auto_continue stays on.
  fake_.next_in_use = {false, c.second_probe};
  EXPECT_FALSE(tick_times(21));
  EXPECT_TRUE(tick_once());
  EXPECT_EQ(fake_.probed_paths.size(), 2u);
  EXPECT_EQ(state_.screen, c.screen);
  EXPECT_EQ(state_.message, c.message);
  // A wait entered again counts its ticks from the start.
  EXPECT_EQ(state_.exit_poll_ticks, 0u);
  EXPECT_EQ(state_.intro_tick, kIntroIdle);
  EXPECT_EQ(state_.auto_continue, c.auto_continue);
  EXPECT_EQ(fake_.installations.size(), c.installation_started ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ExitSeenTest,
                         testing::ValuesIn(kExitSeenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaitingForExitTest, ProbeFailureFails) {
  fake_.in_use = fail("查询占用进程失败，错误码 5。");
  // A failed probe on the 22nd tick fails the screen with the probe's own message.
  EXPECT_TRUE(tick_times(22));
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(state_.message, "查询占用进程失败，错误码 5。");
}

TEST_F(WaitingForExitTest, NoProbeWhileAStepRuns) {
  fake_.in_use = false;
  state_.step = WindowStep{WindowStepKind::kRecheck};
  // During a step no probe happens and the wait counter does not advance: after the step, 21 more
  // ticks still do not probe.
  tick_times(50);
  EXPECT_TRUE(fake_.probed_paths.empty());
  EXPECT_EQ(state_.screen, Screen::WaitingForExit);
  state_.step.reset();
  tick_times(21);
  EXPECT_TRUE(fake_.probed_paths.empty());
  // The poll counts from the step's end; the exit it then sees continues the
  // update, whose start action probes once more before it downloads.
  EXPECT_TRUE(tick_once());
  EXPECT_EQ(fake_.probed_paths.size(), 2u);
  EXPECT_EQ(state_.screen, Screen::Downloading);
}

TEST_F(WaitingForExitTest, NoInstallDirFailsTheProbe) {
  state_.install_dir.reset();
  // Without an install directory there is no path to probe, so the 22nd tick fails the screen
  // without probing.
  tick_times(22);
  EXPECT_TRUE(fake_.probed_paths.empty());
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(state_.message, "没有可用的工作台安装目录。");
}

// A re-check from WaitingForExit keeps auto_continue, so the end of that check
// starts the update again by itself.
TEST_F(WaitingForExitTest, RecheckKeepsAutoContinue) {
  fake_.check.report = *state_.report;
  fake_.check.workbench_status = InstalledStatus::kOutdated;
  fake_.in_use = false;
  // kSecondary from the wait starts a re-check step. fake_.run_step() gives that step's result,
  // which is applied below through an empty slot.
  EXPECT_EQ(click(state_, Button::kSecondary, fake_.services()), AfterInput::Repaint);
  ReceiverSlot slot;
  std::vector<WorkerEvent> check;
  check.push_back(fake_.run_step());
  apply_events(state_, std::move(check), slot, fake_.services());
  EXPECT_EQ(state_.screen, Screen::Checking);
  EXPECT_TRUE(state_.auto_continue);
  state_.policy_ready = true;  // as the check after the policy leaves it
  // With the policy marked ready, these ticks end the check, and since auto_continue is still on,
  // the update starts again.
  tick_times(32);
  EXPECT_EQ(state_.screen, Screen::Downloading);
  EXPECT_EQ(fake_.installations.size(), 1u);
}

TEST(OnTimerTest, EventsRepaintAndFinishingWithOpenAfterFinishQuits) {
  test::FakeUiServices fake;
  const UiServices services = fake.services();
  ReceiverSlot slot;
  UiState state = test::checked_state(Screen::Downloading, test::kNotInstalled);
  // With no receiver parked there is nothing to apply, and a Downloading screen does not animate,
  // so the answer is Unchanged.
  EXPECT_EQ(on_timer(state, slot, services), AfterTimer::Unchanged);

  ProgressChannel channel = open_progress_queue();
  slot.park(std::move(channel.receiver));
  channel.sender.send(WorkerEvent::progress(Component::Workbench, 12, "下载"));
  EXPECT_EQ(on_timer(state, slot, services), AfterTimer::Repaint);
  EXPECT_EQ(state.progress, 12);

  state.open_after_finish = true;
  channel.sender.send(WorkerEvent::install_completed());
  // Completion with open_after_finish clears the flag but launches nothing yet; the launcher
  // starts only once the step's result is drained below.
  EXPECT_EQ(on_timer(state, slot, services), AfterTimer::Repaint);
  EXPECT_FALSE(state.open_after_finish);
  EXPECT_TRUE(fake.started.empty()) << "the hand-over runs on a worker";

  ProgressChannel step = open_progress_queue();
  slot.park_step(std::move(step.receiver));
  step.sender.send(fake.run_step());
  EXPECT_EQ(on_timer(state, slot, services), AfterTimer::Quit);
  ASSERT_EQ(fake.started.size(), 1u);
}

TEST(OnTimerTest, InstallingStartsTheClockOfTheServices) {
  test::FakeUiServices fake;
  ReceiverSlot slot;
  UiState state = test::checked_state(Screen::Downloading, test::kNotInstalled);
  ProgressChannel channel = open_progress_queue();
  slot.park(std::move(channel.receiver));
  channel.sender.send(WorkerEvent::installing(Component::Workbench, "正在安装"));
  on_timer(state, slot, fake.services());
  // The installing event takes the services' clock reading, fake.now, as the install start time,
  // which is kept outside the UiState record.
  EXPECT_EQ(install_start_time().get(), fake.now);
}

}  // namespace
}  // namespace velmo
