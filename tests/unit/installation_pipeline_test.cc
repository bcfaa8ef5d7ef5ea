/*
 * Drives run_installation against a FakeSteps double that swaps every pipeline service for a
 * scripted lambda, logs each call in order and moves a fake clock instead of sleeping. A test sets
 * FakeSteps fields, then calls run, which injects the chosen release, drains the progress queue
 * once the run has returned, and hands back the result with the events. The expectations then
 * compare those events through expect_events and the call log, which pins the order of the steps
 * and shows how a failing step cuts that order short.
 */
#include "app/installation_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/progress_queue.h"
#include "app/worker_event.h"

namespace velmo {
namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

// Release given to every run unless a test edits release_; its 2,500,000-byte size is the divisor
// for the download percentages and the source of the "2.5 MB" text, and the whole record must
// reach both the download item and apply_verified_installer unchanged.
const VerifiedRelease kPipelineRelease{"1.4.0",
                                       "https://localhost/v1/downloads/x.package",
                                       std::string(64, 'A'),
                                       2500000,
                                       {"https://mirror-a.test/v1/downloads/x.package",
                                        "https://mirror-b.test/v1/downloads/x.package"}};

// Every step of the run scripted: calls are logged in order, and each step
// answers what the test chose.
class FakeSteps {
 public:
  // Every lambda captures this and reads the fields only when called, so tests may change fields
  // after construction; a copy of FakeSteps would still drive the original's fields.
  FakeSteps() {
    services_.ensure_workbench_not_running = [this](const std::string& dir) -> Status {
      log("not-running " + dir);
      // An empty message means the workbench is not running; any text becomes the failure of the
      // in-use check.
      return running_message_.empty() ? ok() : Status(fail(running_message_));
    };
    services_.is_recognised_installation = [this](const std::string&) { return recognised_; };
    services_.download = [this](const DownloadItem& item,
                                const DownloadProgress& progress) -> Result<std::string> {
      log("download " + item.file_name);
      // Kept so tests can check that url, hash, size and mirrors came from the release.
      downloaded_item_ = item;
      // Each scripted byte count goes through the pipeline's progress callback before the outcome
      // is chosen, so progress events are sent even when the download then fails.
      for (const uint64_t bytes : progress_reports_) {
        progress(bytes);
      }
      if (!download_error_.empty()) {
        return fail(download_error_);
      }
      // The returned path reappears in the apply log entry, showing the pipeline hands the
      // downloaded file on.
      return std::string("C:\\cache\\") + item.file_name;
    };
    services_.write_out_bootstrapper = [this]() -> Result<std::string> {
      log("write-bootstrapper");
      return std::string("C:\\cache\\MicrosoftEdgeWebview2Setup.exe");
    };
    services_.run_bootstrapper = [this](const std::string& path) -> Result<RestartNeed> {
      log("run " + path);
      // Runtime detection measures from this moment, so the wait is timed from the end of the
      // bootstrapper.
      bootstrapper_ended_ = now_;
      if (!bootstrapper_error_.empty()) {
        return fail(bootstrapper_error_);
      }
      return bootstrapper_restart_;
    };
    services_.is_webview2_present = [this] {
      ++detections_;
      log("detect");
      // An empty runtime_appears_after_ means the runtime never shows up; otherwise detection
      // turns true once the fake clock is that far past the bootstrapper's end.
      return runtime_appears_after_ && now_ - bootstrapper_ended_ >= *runtime_appears_after_;
    };
    services_.clock.now = [this] { return now_; };
    // Sleeping only records the duration and advances now_, so the wait loop finishes at once and
    // its polling schedule can be asserted exactly.
    services_.clock.sleep = [this](steady_clock::duration duration) {
      sleeps_.push_back(duration);
      now_ += duration;
    };
    services_.apply_verified_installer = [this](const std::string& package, const std::string& dir,
                                                const VerifiedRelease& release) -> Status {
      log("apply " + package + " " + dir);
      applied_release_ = release;
      if (!apply_error_.empty()) {
        return fail(apply_error_);
      }
      // A successful apply leaves a recognised installation behind, as a real one would.
      recognised_ = true;
      return ok();
    };
    services_.install_launcher = [this](const std::string& dir) -> Status {
      log("launcher " + dir);
      return launcher_error_.empty() ? ok() : Status(fail(launcher_error_));
    };
  }

  // The events the run sent, and its result.
  struct Outcome {
    Status result;
    std::vector<WorkerEvent> events;
  };
  // The run of `inputs`, with the release the test chose.
  Outcome run(InstallationInputs inputs) {
    // The release always comes from release_, so a test drops the release by resetting release_,
    // not through inputs.
    inputs.release = release_;
    ProgressChannel channel = open_progress_queue();
    // The queue is drained only after run_installation returns, so events holds everything the run
    // sent, in send order.
    Outcome outcome{run_installation(inputs, channel.sender, services_), {}};
    while (auto event = channel.receiver.try_receive()) {
      outcome.events.push_back(std::move(*event));
    }
    return outcome;
  }

  void log(std::string entry) { calls_.push_back(std::move(entry)); }

  // Public so a test can override a single service, such as runtime_wait_limit.
  PipelineServices services_;
  std::vector<std::string> calls_;
  std::string running_message_;
  bool recognised_ = false;
  std::optional<VerifiedRelease> release_ = kPipelineRelease;
  std::vector<uint64_t> progress_reports_;
  std::string download_error_;
  std::optional<DownloadItem> downloaded_item_;
  std::string bootstrapper_error_;
  RestartNeed bootstrapper_restart_ = RestartNeed::kNone;
  // Zero by default: the runtime is detected at the very first check after the bootstrapper.
  std::optional<steady_clock::duration> runtime_appears_after_ = seconds(0);
  std::string apply_error_;
  std::optional<VerifiedRelease> applied_release_;
  std::string launcher_error_;
  // Starts at the clock's epoch and moves only through the fake sleep.
  steady_clock::time_point now_{};
  steady_clock::time_point bootstrapper_ended_{};
  int detections_ = 0;
  std::vector<steady_clock::duration> sleeps_;
};

// An event in the short form the expectations use: tag, component, percent.
struct Expected {
  WorkerEventTag tag;
  Component component = Component::General;
  uint32_t percent = 0;
  // Left null when the message text is not checked.
  const char* message = nullptr;
};

// Sizes must match first, since the assertion ends the helper; entries are then compared by index,
// with the index traced on a mismatch and the message compared only where one is given.
void expect_events(const std::vector<WorkerEvent>& actual, const std::vector<Expected>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(actual[i].tag, expected[i].tag);
    EXPECT_EQ(actual[i].component, expected[i].component);
    EXPECT_EQ(actual[i].percent, expected[i].percent);
    if (expected[i].message != nullptr) {
      EXPECT_EQ(actual[i].message, expected[i].message);
    }
  }
}

// A non-ASCII directory, so paths must pass through logs and messages unchanged.
constexpr char kDir[] = "D:\\VelmoQen工作台";

TEST(InstallationPipelineTest, NothingMissingOnlyRefreshesTheLauncher) {
  FakeSteps steps;
  steps.recognised_ = true;
  // Going by the test names, the two flags say the runtime is present and the workbench is
  // current.
  const auto outcome = steps.run({kDir, true, true});
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error();
  expect_events(outcome.events, {{WorkerEventTag::InstallCompleted}});
  // With nothing missing there is no bootstrapper, download, detection or apply, yet the launcher
  // is still refreshed.
  EXPECT_EQ(steps.calls_, (std::vector<std::string>{std::string("not-running ") + kDir,
                                                    std::string("launcher ") + kDir}));
}

// The runtime installer's word on restarting reaches the end of the run,
// where an unattended run turns it into its exit code.
TEST(InstallationPipelineTest, CompletionCarriesTheRuntimeInstallersRestartNeed) {
  for (const RestartNeed need :
       {RestartNeed::kNone, RestartNeed::kRequired, RestartNeed::kStarted}) {
    SCOPED_TRACE(static_cast<int>(need));
    FakeSteps steps;
    steps.recognised_ = true;
    steps.bootstrapper_restart_ = need;
    // Both flags false so the bootstrapper runs; its restart need must survive the workbench steps
    // that follow.
    const auto outcome = steps.run({kDir, false, false});
    ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error();
    ASSERT_FALSE(outcome.events.empty());
    EXPECT_EQ(outcome.events.back().tag, WorkerEventTag::InstallCompleted);
    EXPECT_EQ(outcome.events.back().restart, need);
  }
}

TEST(InstallationPipelineTest, RuntimeMissingWorkbenchCurrent) {
  FakeSteps steps;
  steps.recognised_ = true;
  const auto outcome = steps.run({kDir, false, true});
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error();
  // The bootstrapper is written out rather than fetched, so its download is reported straight away
  // at 100 percent, before the install events.
  expect_events(outcome.events, {{WorkerEventTag::Progress, Component::WebView2Runtime, 100,
                                  "微软 WebView2 Evergreen 引导器已准备完成。"},
                                 {WorkerEventTag::ComponentDownloaded, Component::WebView2Runtime},
                                 {WorkerEventTag::Installing, Component::WebView2Runtime, 0,
                                  "正在联网安装微软 WebView2 Evergreen 运行环境，请勿关闭。"},
                                 {WorkerEventTag::ComponentInstalled, Component::WebView2Runtime},
                                 {WorkerEventTag::InstallCompleted}});
  // A single detect, because the runtime appears after zero seconds.
  EXPECT_EQ(steps.calls_,
            (std::vector<std::string>{std::string("not-running ") + kDir, "write-bootstrapper",
                                      "run C:\\cache\\MicrosoftEdgeWebview2Setup.exe", "detect",
                                      std::string("launcher ") + kDir}));
}

TEST(InstallationPipelineTest, WorkbenchMissingDownloadsThenInstalls) {
  FakeSteps steps;
  // Worked numbers: 1,048,576 × 100 / 2,500,000 is 41.94, shown as 41; a repeated 2,500,000 yields
  // a second 100 percent event, so reports are not de-duplicated.
  steps.progress_reports_ = {0, 1048576, 2500000, 2500000};
  const auto outcome = steps.run({kDir, true, false});
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error();
  expect_events(outcome.events, {{WorkerEventTag::Progress, Component::Workbench, 0,
                                  "正在下载 VelmoQen工作台 v1.4.0 · 0% · 2.5 MB"},
                                 {WorkerEventTag::Progress, Component::Workbench, 41,
                                  "正在下载 VelmoQen工作台 v1.4.0 · 41% · 2.5 MB"},
                                 {WorkerEventTag::Progress, Component::Workbench, 100},
                                 {WorkerEventTag::Progress, Component::Workbench, 100},
                                 {WorkerEventTag::ComponentDownloaded, Component::Workbench},
                                 {WorkerEventTag::Installing, Component::Workbench, 0,
                                  "正在安装VelmoQen工作台到 D:\\VelmoQen工作台。"},
                                 {WorkerEventTag::ComponentInstalled, Component::Workbench},
                                 {WorkerEventTag::InstallCompleted}});
  ASSERT_TRUE(steps.downloaded_item_.has_value());
  // The file name is built from the release version.
  EXPECT_EQ(steps.downloaded_item_->file_name, "VelmoQenWorkbench-Update-v1.4.0.package");
  EXPECT_EQ(steps.downloaded_item_->url, kPipelineRelease.download_url);
  EXPECT_EQ(steps.downloaded_item_->sha256, kPipelineRelease.sha256);
  EXPECT_EQ(steps.downloaded_item_->bytes, kPipelineRelease.installer_bytes);
  EXPECT_EQ(steps.downloaded_item_->mirrors, kPipelineRelease.mirrors);
  // The in-use gate runs again right before the workbench is touched, and
  // the fresh installation then gets its launcher.
  EXPECT_EQ(
      steps.calls_,
      (std::vector<std::string>{
          std::string("not-running ") + kDir, "download VelmoQenWorkbench-Update-v1.4.0.package",
          std::string("not-running ") + kDir,
          std::string("apply C:\\cache\\VelmoQenWorkbench-Update-v1.4.0.package ") + kDir,
          std::string("launcher ") + kDir}));
  // The package is proven against the release the run was given.
  EXPECT_EQ(steps.applied_release_, kPipelineRelease);
}

TEST(InstallationPipelineTest, RecognisedInstallationIsAnUpdate) {
  FakeSteps steps;
  steps.recognised_ = true;
  const auto outcome = steps.run({kDir, true, false});
  ASSERT_TRUE(outcome.result.has_value());
  ASSERT_GE(outcome.events.size(), 2u);
  // With no progress reports, events[0] is ComponentDownloaded and events[1] is Installing, whose
  // wording says update rather than install for a recognised directory.
  EXPECT_EQ(outcome.events[1].message, "正在更新VelmoQen工作台到 D:\\VelmoQen工作台。");
}

TEST(InstallationPipelineTest, ZeroSizeCountsAsOneForThePercent) {
  FakeSteps steps;
  // A size of zero is divided as one: 3 bytes give 3 × 100 / 1 = 300 percent, with no cap at 100,
  // and the size text shows 0.0 MB.
  steps.release_->installer_bytes = 0;
  steps.progress_reports_ = {0, 3};
  const auto outcome = steps.run({kDir, true, false});
  ASSERT_TRUE(outcome.result.has_value());
  EXPECT_EQ(outcome.events[0].percent, 0u);
  EXPECT_EQ(outcome.events[1].percent, 300u);
  EXPECT_EQ(outcome.events[1].message, "正在下载 VelmoQen工作台 v1.4.0 · 300% · 0.0 MB");
}

// Nothing is installed while a file is missing: the bootstrapper has been
// written but never runs when the workbench download fails.
TEST(InstallationPipelineTest, FailedDownloadEndsBeforeAnyInstall) {
  FakeSteps steps;
  steps.download_error_ = "下载文件 SHA256 校验失败。";
  // Both components missing: the bootstrapper is written before the workbench download but run
  // only after it.
  const auto outcome = steps.run({kDir, false, false});
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error(), "下载文件 SHA256 校验失败。");
  EXPECT_EQ(steps.calls_,
            (std::vector<std::string>{std::string("not-running ") + kDir, "write-bootstrapper",
                                      "download VelmoQenWorkbench-Update-v1.4.0.package"}));
  // Only the runtime's download events; no failure event is sent, and the error travels in the
  // result.
  expect_events(outcome.events,
                {{WorkerEventTag::Progress, Component::WebView2Runtime, 100},
                 {WorkerEventTag::ComponentDownloaded, Component::WebView2Runtime}});
}

// Each case arranges one failure, then checks the returned message and that the failing step was
// the last call made.
TEST(InstallationPipelineTest, FailuresEndTheRunWithTheirMessage) {
  struct Case {
    const char* name;
    std::function<void(FakeSteps&)> arrange;
    const char* message;
    const char* last_call;
  };
  const Case cases[] = {
      {"workbench running",
       [](FakeSteps& s) {
         s.running_message_ = "VelmoQen工作台仍在退出，请稍候重新检测后继续更新。";
       },
       "VelmoQen工作台仍在退出，请稍候重新检测后继续更新。", "not-running D:\\VelmoQen工作台"},
      // Nothing is downloaded without a release to prove it against.
      {"no release", [](FakeSteps& s) { s.release_.reset(); }, "尚未取得正式版本策略，请重新检测。",
       "write-bootstrapper"},
      {"bootstrapper fails",
       [](FakeSteps& s) { s.bootstrapper_error_ = "安装程序执行失败，错误码 1。"; },
       "安装程序执行失败，错误码 1。", "run C:\\cache\\MicrosoftEdgeWebview2Setup.exe"},
      {"apply fails", [](FakeSteps& s) { s.apply_error_ = "安装失败：x"; }, "安装失败：x",
       "apply C:\\cache\\VelmoQenWorkbench-Update-v1.4.0.package D:\\VelmoQen工作台"},
      {"launcher fails",
       [](FakeSteps& s) { s.launcher_error_ = "工作台启动器复制校验失败，未改写桌面入口。"; },
       "工作台启动器复制校验失败，未改写桌面入口。", "launcher D:\\VelmoQen工作台"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSteps steps;
    c.arrange(steps);
    const auto outcome = steps.run({kDir, false, false});
    ASSERT_FALSE(outcome.result.has_value());
    EXPECT_EQ(outcome.result.error(), c.message);
    EXPECT_EQ(steps.calls_.back(), c.last_call);
    // On failure the pipeline sends neither terminal event, leaving the report of the end to its
    // caller.
    for (const WorkerEvent& event : outcome.events) {
      EXPECT_NE(event.tag, WorkerEventTag::InstallCompleted);
      EXPECT_NE(event.tag, WorkerEventTag::InstallFailed);
    }
  }
}

// Worked numbers: with a 2 s poll, checks run at 0, 2, …, 30 seconds, which is 16 checks separated
// by 15 sleeps.
TEST(InstallationPipelineTest, RuntimeAppearingLateIsWaitedFor) {
  FakeSteps steps;
  steps.recognised_ = true;
  steps.runtime_appears_after_ = seconds(30);
  const auto outcome = steps.run({kDir, false, true});
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error();
  // Checked at once, then every two seconds until it is there.
  EXPECT_EQ(steps.detections_, 16);
  EXPECT_EQ(steps.sleeps_.size(), 15u);
  for (const auto& sleep : steps.sleeps_) {
    EXPECT_EQ(sleep, seconds(2));
  }
}

// The default limit is 600 seconds: checks at 0, 2, …, 600 give 301 detections, and the clock
// stops exactly 600 s past the bootstrapper.
TEST(InstallationPipelineTest, RuntimeNeverAppearingFailsAfterTheLimit) {
  FakeSteps steps;
  steps.runtime_appears_after_.reset();
  const auto outcome = steps.run({kDir, false, false});
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error(),
            "微软 WebView2 安装服务已经结束，但未检测到完整运行环境，已停止打开 IDE 安装程序。");
  EXPECT_EQ(steps.now_ - steps.bootstrapper_ended_, seconds(600));
  EXPECT_EQ(steps.detections_, 301);
  // The workbench was downloaded but never applied.
  EXPECT_EQ(steps.calls_.back(), "detect");
}

TEST(InstallationPipelineTest, RuntimeWaitLimitIsAService) {
  FakeSteps steps;
  steps.runtime_appears_after_.reset();
  // A check follows every sleep and the run gives up only after a check at or past the limit: at 4
  // s it sleeps again, and at 6 s it fails.
  steps.services_.runtime_wait_limit = seconds(5);
  const auto outcome = steps.run({kDir, false, true});
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(steps.detections_, 4);  // at 0, 2, 4 and 6 seconds
}

}  // namespace
}  // namespace velmo
