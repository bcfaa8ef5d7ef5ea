#include "screen/window_steps.h"

#include <gtest/gtest.h>

#include "fake_ui_services.h"
#include "screen/screen_actions.h"
#include "screen/ui_tick.h"
#include "ui_test_state.h"

namespace velmo {
namespace {

// The assistant from its start, driven tick by tick as timer 1 drives it:
// the first check ran before the window (no policy yet), the policy check
// runs, and the test says when each worker's answer arrives.
class CheckFlowTest : public testing::Test {
 protected:
  CheckFlowTest() {
    state_.install_dir = InstallDir{test::kTestInstallDir, false};
    EnvironmentCheck first;
    first.report.os_label = test::kTestOsLabel;
    first.report.supported = true;
    first.workbench_status = InstalledStatus::kOutdated;
    apply_environment_check(state_, first);
    // Against the policy the runtime turns out present and the workbench
    // not installed.
    fake_.check = first;
    fake_.check.report.present.set(Component::WebView2Runtime);
    fake_.check.workbench_status = InstalledStatus::kNotInstalled;
    ProgressChannel channel = open_progress_queue();
    slot_.park(std::move(channel.receiver));
    policy_ = channel.sender;
  }

  AfterTimer tick() { return on_timer(state_, slot_, fake_.services()); }

  void ticks(int count) {
    for (int i = 0; i < count; ++i) {
      tick();
    }
  }

  // The worker of the step the window waits for ends with its result.
  void step_ends() {
    ProgressChannel channel = open_progress_queue();
    slot_.park_step(std::move(channel.receiver));
    channel.sender.send(fake_.run_step());
  }

  test::FakeUiServices fake_;
  ReceiverSlot slot_;
  UiState state_;
  std::optional<EventSender> policy_;
};

TEST_F(CheckFlowTest, PolicyThenItsCheckThenReady) {
  ticks(5);
  EXPECT_EQ(state_.progress, 15);
  policy_->send(WorkerEvent::policy_ready(test::test_release()));
  tick();
  // The policy has arrived, its check has not: still checking, and the bar
  // goes on up to where it waits for the policy.
  EXPECT_EQ(state_.screen, Screen::Checking);
  EXPECT_FALSE(state_.policy_ready);
  EXPECT_EQ(fake_.steps.size(), 1u);
  EXPECT_TRUE(fake_.checked_dirs.empty());
  ticks(40);
  EXPECT_EQ(state_.screen, Screen::Checking);
  EXPECT_EQ(state_.progress, 94);
  EXPECT_EQ(state_.workbench_state, InstalledStatus::kOutdated)
      << "the first check's rating stays until the new one";

  step_ends();
  EXPECT_EQ(tick(), AfterTimer::Repaint);
  EXPECT_TRUE(state_.policy_ready);
  EXPECT_EQ(state_.workbench_state, InstalledStatus::kNotInstalled);
  EXPECT_EQ(fake_.checked_releases,
            (std::vector<std::optional<VerifiedRelease>>{test::test_release()}));
  EXPECT_EQ(state_.screen, Screen::Checking);
  tick();
  EXPECT_EQ(state_.screen, Screen::Ready);
  EXPECT_EQ(state_.progress, 100);
  EXPECT_TRUE(state_.report->present.contains(Component::WebView2Runtime));
  EXPECT_TRUE(fake_.installations.empty());
}

// The automatic start sees the check against the policy, and hands the
// policy's release to the installation.
TEST_F(CheckFlowTest, AutomaticStartWaitsForTheCheckAgainstThePolicy) {
  state_.auto_continue = true;
  policy_->send(WorkerEvent::policy_ready(test::test_release()));
  ticks(60);
  EXPECT_EQ(state_.screen, Screen::Checking);
  EXPECT_TRUE(fake_.installations.empty());

  step_ends();
  ticks(3);
  EXPECT_EQ(state_.screen, Screen::Downloading);
  ASSERT_EQ(fake_.installations.size(), 1u);
  EXPECT_TRUE(fake_.installations[0].webview2_present);
  EXPECT_FALSE(fake_.installations[0].workbench_current);
  EXPECT_EQ(fake_.installations[0].release, test::test_release());
}

TEST_F(CheckFlowTest, RefusedPolicyFailsWithoutACheck) {
  ticks(3);
  policy_->send(WorkerEvent::policy_failed("连接正式更新服务失败：HTTP 500"));
  tick();
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(state_.message, "连接正式更新服务失败：HTTP 500");
  EXPECT_FALSE(state_.step.has_value());
  EXPECT_TRUE(fake_.steps.empty());
  EXPECT_FALSE(state_.release.has_value());
  EXPECT_FALSE(slot_.has_receiver());
}

// A re-check keeps the window as it is until its check arrives, then
// checks again from the start with a new policy check.
TEST_F(CheckFlowTest, RecheckShowsCheckingOnceItsCheckArrived) {
  policy_->send(WorkerEvent::policy_failed("连接正式更新服务失败：x"));
  tick();
  click(state_, Button::kSecondary, fake_.services());
  ticks(10);
  EXPECT_EQ(state_.screen, Screen::Failed);
  EXPECT_EQ(fake_.policy_checks, 0);

  step_ends();
  tick();
  EXPECT_EQ(state_.screen, Screen::Checking);
  EXPECT_FALSE(state_.message.has_value());
  EXPECT_EQ(fake_.policy_checks, 1);
  EXPECT_FALSE(state_.policy_ready);
  EXPECT_EQ(fake_.checked_releases, (std::vector<std::optional<VerifiedRelease>>{std::nullopt}));
}

// A re-check after a policy was accepted rates against that release until
// the new policy arrives.
TEST_F(CheckFlowTest, RecheckRatesAgainstTheLastAcceptedRelease) {
  policy_->send(WorkerEvent::policy_ready(test::test_release()));
  tick();
  step_ends();
  ticks(40);
  ASSERT_EQ(state_.screen, Screen::Ready);
  click(state_, Button::kSecondary, fake_.services());
  step_ends();
  tick();
  EXPECT_EQ(state_.screen, Screen::Checking);
  EXPECT_EQ(state_.release, test::test_release());
  EXPECT_EQ(fake_.checked_releases, (std::vector<std::optional<VerifiedRelease>>{
                                        test::test_release(), test::test_release()}));
}

}  // namespace
}  // namespace velmo
