/*
 * Checks the single log line worker_event_log_line builds for each kind of worker event. Each
 * parameter pairs an event with its exact expected text.
 */
#include "app/worker_event_log.h"

#include <gtest/gtest.h>

#include <string>

namespace velmo {
namespace {

struct EventLineCase {
  const char* name;
  WorkerEvent event;
  std::string expected;
};

// Has WebView2Runtime present and the workbench outdated; the expected line shows the present
// component by its number, 4, and the status by the integer value of its enum.
EnvironmentCheck sample_check() {
  EnvironmentCheck check;
  check.report.os_label = "Windows 11";
  check.report.verdict = "可以安装";
  check.report.present.set(Component::WebView2Runtime);
  check.workbench_status = InstalledStatus::kOutdated;
  return check;
}

class WorkerEventLogTest : public testing::TestWithParam<EventLineCase> {};

TEST_P(WorkerEventLogTest, SaysWhatTheEventCarries) {
  EXPECT_EQ(worker_event_log_line(GetParam().event), GetParam().expected);
}

// A progress event gives an empty line. The Workbench component is shown as 5, and a policy shows
// only its version.
INSTANTIATE_TEST_SUITE_P(
    Events,
    WorkerEventLogTest,
    testing::Values(
        EventLineCase{"Progress", WorkerEvent::progress(Component::Workbench, 40, "下载中 40%"),
                      ""},
        EventLineCase{"Failed", WorkerEvent::install_failed("写入失败 (os error 5)"),
                      "InstallFailed：写入失败 (os error 5)"},
        EventLineCase{"Installed", WorkerEvent::component_installed(Component::Workbench),
                      "ComponentInstalled 组件 5"},
        EventLineCase{"Restart", WorkerEvent::install_completed(RestartNeed::kRequired),
                      "InstallCompleted，需要重启计算机"},
        EventLineCase{
            "Policy",
            WorkerEvent::policy_ready(
                VerifiedRelease{"2.0.1", "https://h/a.exe", std::string(64, 'a'), 10, {}}),
            "PolicyReady：版本 2.0.1"},
        EventLineCase{"Environment", WorkerEvent::environment_checked(sample_check()),
                      "EnvironmentChecked：Windows 11：可以安装；已有组件 4；工作台状态 " +
                          std::to_string(static_cast<int>(InstalledStatus::kOutdated))}),
    [](const testing::TestParamInfo<EventLineCase>& info) { return info.param.name; });

}  // namespace
}  // namespace velmo
