/*
 * Tests run_quiet_install, which drives an unattended install through injected services. In order
 * these recover an interrupted update, fetch the policy, check the environment, check whether the
 * workbench is in use when updating, and run the installation. QuietSteps supplies those services
 * as lambdas that answer from its fields and log each call. A parameter table sets the fields for
 * each case and states the expected outcome, exit code, message and whether the install step ran.
 * A separate test checks the inputs the run receives and the exact order of calls.
 */
#include "app/quiet_install.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "install/in_use_check.h"

namespace velmo {
namespace {

constexpr char kQuietDir[] = "C:\\Program Files\\VelmoQen工作台";

// The fixed release returned by the scripted policy fetch; the check lambda compares against it to
// see whether it got the fetched release.
const VerifiedRelease kQuietRelease{
    "1.4.0",
    "https://example.test/v1/downloads/VelmoQen%E5%B7%A5%E4%BD%9C%E5%8F%B0-Setup-v1.4.0.exe",
    std::string(64, 'A'), 1000};

// The steps of an unattended run, each answering as the case says and
// recording that it was asked.
struct QuietSteps {
  std::optional<std::string> policy_error;
  bool supported = true;
  bool webview2_present = false;
  bool workbench_present = false;
  InstalledStatus workbench_status = InstalledStatus::kNotInstalled;
  Result<bool> in_use = false;
  std::optional<std::string> run_error;
  bool run_completes = true;
  RestartNeed restart = RestartNeed::kNone;

  // Each service call is appended here, with the directory when one is passed, so tests can assert
  // the order.
  std::vector<std::string> calls;
  // The inputs the run received; stays empty unless install is called.
  std::optional<InstallationInputs> inputs;

  // The lambdas capture this, so the QuietSteps object must outlive the services it returns.
  QuietServices services() {
    QuietServices s;
    s.recover_interrupted_update = [this](const std::string& dir) {
      calls.push_back("recover " + dir);
    };
    s.fetch_policy = [this]() -> Result<VerifiedRelease> {
      calls.push_back("policy");
      if (policy_error) {
        return fail(*policy_error);
      }
      return kQuietRelease;
    };
    s.check_environment = [this](const std::string& dir,
                                 const std::optional<VerifiedRelease>& release) {
      // Logs whether the release passed in equals kQuietRelease, so a check made without the
      // fetched release shows as without.
      calls.push_back("check " + dir + (release == kQuietRelease ? " with release" : " without"));
      EnvironmentCheck check;
      // The label and verdict are always set; the UnsupportedSystem case expects them joined into
      // its failure message.
      check.report.os_label = "Windows 7";
      check.report.verdict = "不支持当前系统";
      check.report.supported = supported;
      if (webview2_present) {
        check.report.present.set(Component::WebView2Runtime);
      }
      if (workbench_present) {
        check.report.present.set(Component::Workbench);
      }
      check.workbench_status = workbench_status;
      return check;
    };
    s.workbench_in_use = [this](const std::string& dir) {
      calls.push_back("in-use " + dir);
      return in_use;
    };
    s.run_installation = [this](const InstallationInputs& run_inputs,
                                const EventSink& events) -> Status {
      calls.push_back("install");
      inputs = run_inputs;
      // Sent before any result, so a progress event alone never counts as completion;
      // RunWithoutAResult relies on this.
      events.send(WorkerEvent::progress(Component::Workbench, 50, "下载中"));
      if (run_error) {
        return fail(*run_error);
      }
      // Without install_completed the run returns ok but gives no result, which the quiet install
      // reports as a failure.
      if (run_completes) {
        events.send(WorkerEvent::install_completed(restart));
      }
      return ok();
    };
    return s;
  }
};

struct QuietCase {
  const char* name;
  // Sets the QuietSteps fields for the case before the services are built.
  void (*arrange)(QuietSteps&);
  QuietOutcome outcome;
  int exit_code;
  std::string message;
  bool installs;
};

class QuietInstallTest : public testing::TestWithParam<QuietCase> {};

TEST_P(QuietInstallTest, EndsAsTheWindowWouldWithItsExitCode) {
  const QuietCase& c = GetParam();
  QuietSteps steps;
  c.arrange(steps);
  const QuietResult result = run_quiet_install(kQuietDir, steps.services());
  EXPECT_EQ(result.outcome, c.outcome);
  // Going by the rows, the codes are 0 for installed, 3010 for restart required, 1641 for restart
  // started, 1602 when the workbench is running and 1603 for failure.
  EXPECT_EQ(quiet_exit_code(result.outcome), c.exit_code);
  EXPECT_EQ(result.message, c.message);
  ASSERT_FALSE(steps.calls.empty());
  // An installation an interrupted update left behind is put back first.
  EXPECT_EQ(steps.calls.front(), std::string("recover ") + kQuietDir);
  const bool installed =
      std::find(steps.calls.begin(), steps.calls.end(), "install") != steps.calls.end();
  EXPECT_EQ(installed, c.installs);
}

// Leaves every default in place, which describes a supported machine with nothing installed.
void fresh_machine(QuietSteps&) {}

INSTANTIATE_TEST_SUITE_P(
    Outcomes,
    QuietInstallTest,
    testing::Values(QuietCase{"FreshInstall", fresh_machine, QuietOutcome::kInstalled, 0,
                              kQuietInstalled, true},
                    QuietCase{"RuntimeNeedsARestart",
                              [](QuietSteps& s) { s.restart = RestartNeed::kRequired; },
                              QuietOutcome::kRestartRequired, 3010, kQuietInstalled, true},
                    QuietCase{"RuntimeStartedARestart",
                              [](QuietSteps& s) { s.restart = RestartNeed::kStarted; },
                              QuietOutcome::kRestartStarted, 1641, kQuietInstalled, true},
                    QuietCase{"AlreadyCurrent",
                              [](QuietSteps& s) {
                                // With both components present and current nothing is installed,
                                // yet the outcome is still installed with exit code 0.
                                s.webview2_present = true;
                                s.workbench_present = true;
                                s.workbench_status = InstalledStatus::kCurrent;
                              },
                              QuietOutcome::kInstalled, 0, kQuietAlreadyCurrent, false},
                    QuietCase{"PolicyUnreachable",
                              [](QuietSteps& s) {
                                s.policy_error =
                                    "连接正式更新服务失败：发送更新策略请求失败，错误码 12029。";
                              },
                              QuietOutcome::kFailed, 1603,
                              "连接正式更新服务失败：发送更新策略请求失败，错误码 12029。", false},
                    QuietCase{"UnsupportedSystem", [](QuietSteps& s) { s.supported = false; },
                              QuietOutcome::kFailed, 1603, "Windows 7：不支持当前系统。", false},
                    QuietCase{"UpdateWhileTheWorkbenchRuns",
                              [](QuietSteps& s) {
                                // An outdated workbench that is in use stops the run before the
                                // install step.
                                s.webview2_present = true;
                                s.workbench_status = InstalledStatus::kOutdated;
                                s.in_use = true;
                              },
                              QuietOutcome::kWorkbenchRunning, 1602, kQuietWorkbenchRunning, false},
                    QuietCase{"UpdateWhenTheInUseCheckFails",
                              [](QuietSteps& s) {
                                s.workbench_status = InstalledStatus::kOutdated;
                                // A failed in-use check fails the whole run with the check's own
                                // message.
                                s.in_use = fail("检测工作台是否正在运行失败。");
                              },
                              QuietOutcome::kFailed, 1603, "检测工作台是否正在运行失败。", false},
                    QuietCase{"UpdateOfAStoppedWorkbench",
                              [](QuietSteps& s) {
                                // The same update with the workbench not running, so it proceeds
                                // to install.
                                s.webview2_present = true;
                                s.workbench_status = InstalledStatus::kOutdated;
                              },
                              QuietOutcome::kInstalled, 0, kQuietInstalled, true},
                    QuietCase{"DigestMismatch",
                              [](QuietSteps& s) {
                                // A failure inside the run passes its message through unchanged.
                                s.run_error = "VelmoQen工作台安装包 SHA256 校验失败，已删除文件。";
                              },
                              QuietOutcome::kFailed, 1603,
                              "VelmoQen工作台安装包 SHA256 校验失败，已删除文件。", true},
                    QuietCase{"WorkbenchStartedDuringTheRun",
                              [](QuietSteps& s) { s.run_error = kWorkbenchStillExiting; },
                              QuietOutcome::kWorkbenchRunning, 1602, kQuietWorkbenchRunning, true},
                    QuietCase{"RunWithoutAResult", [](QuietSteps& s) { s.run_completes = false; },
                              QuietOutcome::kFailed, 1603, "安装流程没有给出结果。", true}),
    [](const testing::TestParamInfo<QuietCase>& info) { return std::string(info.param.name); });

// The run gets what the check found against the accepted release.
TEST(QuietInstallInputsTest, TheRunGetsTheCheckAgainstTheRelease) {
  QuietSteps steps;
  steps.webview2_present = true;
  const QuietResult result = run_quiet_install(kQuietDir, steps.services());
  ASSERT_EQ(result.outcome, QuietOutcome::kInstalled) << result.message;
  // inputs is set only if the install step ran.
  ASSERT_TRUE(steps.inputs.has_value());
  EXPECT_EQ(steps.inputs->install_dir, kQuietDir);
  EXPECT_TRUE(steps.inputs->webview2_present);
  // workbench_current is false because the default status is not installed.
  EXPECT_FALSE(steps.inputs->workbench_current);
  EXPECT_EQ(steps.inputs->release, kQuietRelease);
  // With nothing installed no in-use check is made, so the calls are recover, policy, check with
  // release and install, in that order.
  EXPECT_EQ(steps.calls, (std::vector<std::string>{
                             std::string("recover ") + kQuietDir, "policy",
                             std::string("check ") + kQuietDir + " with release", "install"}));
}

}  // namespace
}  // namespace velmo
