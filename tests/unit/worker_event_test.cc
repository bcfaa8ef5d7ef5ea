/*
 * Pins the WorkerEvent factories. The tests fix the numeric tag values, which events end a run's
 * queue, which fields the payloads go into, and the names worker_event_name returns.
 */
#include "app/worker_event.h"

#include <gtest/gtest.h>

#include "network/verified_release.h"

namespace velmo {
namespace {

// The tags run 0 to 12 in this order, so inserting a new kind anywhere but the end shifts every
// later value compared here.
TEST(WorkerEventTest, TagValuesArePositions) {
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::policy_ready({}).tag), 0u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::policy_failed("").tag), 1u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::progress(Component::General, 0, "").tag), 2u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::installing(Component::General, "").tag), 3u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::component_installed(Component::General).tag), 4u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::component_downloaded(Component::General).tag), 5u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::install_completed().tag), 6u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::install_failed("").tag), 7u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::launch_succeeded().tag), 8u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::launch_failed("").tag), 9u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::environment_checked({}).tag), 10u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::workbench_opened().tag), 11u);
  EXPECT_EQ(static_cast<uint32_t>(WorkerEvent::workbench_open_failed("").tag), 12u);
}

// Only policy_failed, install_completed, install_failed, launch_succeeded and launch_failed are
// terminal. policy_ready is not, because the check against the policy still has to follow.
TEST(WorkerEventTest, TerminalVariants) {
  EXPECT_FALSE(WorkerEvent::policy_ready({}).is_terminal());
  EXPECT_TRUE(WorkerEvent::policy_failed("x").is_terminal());
  EXPECT_FALSE(WorkerEvent::progress(Component::Workbench, 1, "x").is_terminal());
  EXPECT_FALSE(WorkerEvent::installing(Component::Workbench, "x").is_terminal());
  EXPECT_FALSE(WorkerEvent::component_installed(Component::Workbench).is_terminal());
  EXPECT_FALSE(WorkerEvent::component_downloaded(Component::Workbench).is_terminal());
  EXPECT_TRUE(WorkerEvent::install_completed().is_terminal());
  EXPECT_TRUE(WorkerEvent::install_failed("x").is_terminal());
  EXPECT_TRUE(WorkerEvent::launch_succeeded().is_terminal());
  EXPECT_TRUE(WorkerEvent::launch_failed("x").is_terminal());
  // A step's result: the next step replaces its queue.
  EXPECT_FALSE(WorkerEvent::environment_checked({}).is_terminal());
  // The workbench-open results are step results like environment_checked, so neither of them ends
  // the queue.
  EXPECT_FALSE(WorkerEvent::workbench_opened().is_terminal());
  EXPECT_FALSE(WorkerEvent::workbench_open_failed("x").is_terminal());
}

// Fields that an event does not carry keep defaults: install_completed has component General and
// no release.
TEST(WorkerEventTest, PayloadsLandInTheirFields) {
  const WorkerEvent event = WorkerEvent::progress(Component::WebView2Runtime, 37, "正在下载");
  EXPECT_EQ(event.component, Component::WebView2Runtime);
  EXPECT_EQ(event.percent, 37u);
  EXPECT_EQ(event.message, "正在下载");
  EXPECT_EQ(WorkerEvent::install_completed().component, Component::General);
  // The fifth VerifiedRelease field is left out here, so equality is checked with it at its
  // default.
  const VerifiedRelease release{"1.10.0", "https://localhost/a", std::string(64, 'A'), 10};
  EXPECT_EQ(WorkerEvent::policy_ready(release).release, release);
  EXPECT_FALSE(WorkerEvent::install_completed().release.has_value());
  EnvironmentCheck check;
  check.report.os_label = "Windows 11 x64 · Build 22631";
  check.workbench_status = InstalledStatus::kCurrent;
  EXPECT_EQ(WorkerEvent::environment_checked(check).environment, check);
  EXPECT_EQ(WorkerEvent::workbench_open_failed("写入启动器失败").message, "写入启动器失败");
}

// Each name is the enumerator's own spelling.
TEST(WorkerEventTest, EventNames) {
  EXPECT_STREQ(worker_event_name(WorkerEventTag::Progress), "Progress");
  EXPECT_STREQ(worker_event_name(WorkerEventTag::InstallCompleted), "InstallCompleted");
  EXPECT_STREQ(worker_event_name(WorkerEventTag::LaunchFailed), "LaunchFailed");
  EXPECT_STREQ(worker_event_name(WorkerEventTag::EnvironmentChecked), "EnvironmentChecked");
  EXPECT_STREQ(worker_event_name(WorkerEventTag::WorkbenchOpenFailed), "WorkbenchOpenFailed");
}

}  // namespace
}  // namespace velmo
