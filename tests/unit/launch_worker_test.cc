/*
 * Tests the launch worker, which may apply a verified pending update and then starts the workbench
 * and waits for its window, by running run_launch against a LaunchServices whose every service is
 * a scripted lambda. FakeLaunch holds the scripts as public fields, logs each observable call in
 * order, and drives a fake clock so waits and timeouts cost no real time; run() runs the launch to
 * its end and then drains the progress queue into readable event strings. The tests compare those
 * event and call sequences, and when the lock and the recovery happened, for each path: already
 * running, unprotected, no candidate, applied, skipped and failed. Separate tests cover the
 * pending package name, is_verified_package on real files, and fetch_release_within's deadline on
 * a real thread.
 */
#include "app/launch_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/progress_queue.h"
#include "app/worker_event.h"
#include "platform/file_system.h"
#include "platform/object_security.h"
#include "temp_dir.h"

namespace velmo {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

// The install directory, the resolved program and the download directory reappear verbatim in the
// expected call logs, so these strings and the logs must change together.
constexpr char kInstallDir[] = "C:\\IDE";
constexpr char kProgram[] = "C:\\IDE\\VelmoQen工作台.exe";
constexpr char kDownloads[] = "C:\\data\\downloads";
// The release the policy answers with by default: version 1.1.0, a 64-character digest whose first
// four characters "AAAA" show in the logs, and a size of 2500000 bytes.
const VerifiedRelease kRelease{"1.1.0", "https://localhost/v1/downloads/x.exe",
                               std::string(64, 'A'), 2500000};

// How the scripted workbench behaves once started.
struct WorkbenchScript {
  // Polls before its window shows (-1: never).
  int window_after = 0;
  // Polls before it exits with exit_code (-1: never).
  int exit_after = -1;
  // Signed, so a negative exit code must reach the failure message with its sign.
  int32_t exit_code = 0;
  // The exit-code query fails.
  std::string query_error;
};

// A started workbench that shows a window or exits after a scripted number of polls, counting the
// polls in an int owned by the test.
class ScriptedWorkbench final : public StartedWorkbench {
 public:
  ScriptedWorkbench(WorkbenchScript script, int& polls)
      : script_(std::move(script)), polls_(polls) {}

  // Each window check counts as one poll; with window_after = 3 the first three polls answer false
  // and the fourth true, and -1 never shows a window.
  bool has_visible_window() override {
    ++polls_;
    return script_.window_after >= 0 && polls_ > script_.window_after;
  }
  // A set query_error wins over everything else; otherwise the exit is reported once the poll
  // count exceeds exit_after, so 0 reports it from the first poll on, and this query itself adds
  // no poll.
  Result<std::optional<int32_t>> exit_code() override {
    if (!script_.query_error.empty()) {
      return fail(script_.query_error);
    }
    if (script_.exit_after >= 0 && polls_ > script_.exit_after) {
      return std::optional<int32_t>(script_.exit_code);
    }
    return std::optional<int32_t>();
  }

 private:
  WorkbenchScript script_;
  // A reference, so that FakeLaunch::polls still holds the count after run_launch has destroyed
  // the workbench object.
  int& polls_;
};

// Every step of the launch scripted; calls are logged in order.
class FakeLaunch {
 public:
  // Each service logs what it was asked before answering from the public fields, so a test sets
  // those fields before run() and reads calls and events afterwards.
  FakeLaunch() {
    services_.resolve_main_program = [this](const std::string& dir) -> Result<std::string> {
      log("resolve " + dir);
      if (!manifest_error.empty()) {
        return fail(manifest_error);
      }
      return std::string(kProgram);
    };
    // A null pointer stands for another assistant holding the lock; otherwise the handle points at
    // a static, and its deleter frees nothing, only recording how many calls were logged when
    // run_launch dropped its last copy.
    services_.hold_assistant_lock = [this]() -> std::shared_ptr<const void> {
      if (another_assistant_works) {
        return nullptr;
      }
      static const int kHeld = 0;
      return std::shared_ptr<const void>(&kHeld,
                                         [this](const void*) { lock_let_go_at = calls_.size(); });
    };
    // Records the number of calls logged so far, so 0 means the recovery ran before the first
    // resolve.
    services_.recover_interrupted_update = [this](const std::string& dir) {
      recovered_before_call = calls_.size();
      recovered_dir = dir;
    };
    // Answers are consumed in order through protected_calls; an empty list answers true every
    // time, and more calls than answers make at() throw std::out_of_range.
    services_.is_protected_installation = [this](const std::string&) {
      return protected_answers.empty() ? true : protected_answers.at(protected_calls++);
    };
    // Answers are taken from the front, one per check; once the list is empty every further check
    // reports that no process uses the installation.
    services_.process_using = [this](const std::string&) -> Result<std::optional<uint32_t>> {
      log("in-use");
      if (in_use_answers.empty()) {
        return std::optional<uint32_t>();
      }
      Result<std::optional<uint32_t>> answer = in_use_answers.front();
      in_use_answers.erase(in_use_answers.begin());
      return answer;
    };
    services_.bring_to_front = [this](uint32_t id) { log("front " + std::to_string(id)); };
    services_.installed_version = [this](const std::string&) { return installed; };
    services_.download_directory = [] { return Result<std::string>(kDownloads); };
    services_.list_directory = [this](const std::string&) { return downloads; };
    // The wait is logged in whole seconds, so "policy 3" in an expected log means run_launch
    // allowed the policy three seconds.
    services_.fetch_policy_within =
        [this](steady_clock::duration wait) -> std::optional<Result<VerifiedRelease>> {
      log("policy " +
          std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()));
      return policy;
    };
    // Logs the path, the size and the first four digest characters, and answers with package_ok
    // whatever the arguments are.
    services_.package_matches = [this](const std::string& path, uint64_t bytes,
                                       const std::string& sha256) {
      log("verify " + path + " " + std::to_string(bytes) + " " + sha256.substr(0, 4));
      return package_ok;
    };
    services_.apply_verified_installer = [this](const std::string& package, const std::string& dir,
                                                const VerifiedRelease& release) -> Status {
      log("apply " + package + " " + dir + " for " + release.latest_version + " " +
          std::to_string(release.installer_bytes) + " " + release.sha256.substr(0, 4));
      return apply_error.empty() ? ok() : Status(fail(apply_error));
    };
    services_.delete_file = [this](const std::string& path) { log("delete " + path); };
    // Logs the program, each argument and the working directory on one line, then either fails
    // with start_error or hands out a ScriptedWorkbench that shares the polls counter.
    services_.start_workbench =
        [this](const std::string& program, const std::vector<std::string>& arguments,
               const std::string& directory) -> Result<std::unique_ptr<StartedWorkbench>> {
      std::string line = "start " + program;
      for (const std::string& argument : arguments) {
        line += " " + argument;
      }
      log(line + " in " + directory);
      if (!start_error.empty()) {
        return fail(start_error);
      }
      return std::unique_ptr<StartedWorkbench>(
          std::make_unique<ScriptedWorkbench>(workbench, polls));
    };
    services_.now = [this] { return now_; };
    // Sleeping only advances the fake clock and counts, so a 90-second window wait finishes at
    // once and its length can be read from sleeps.
    services_.sleep = [this](steady_clock::duration duration) {
      ++sleeps;
      now_ += duration;
    };
  }

  struct Outcome {
    std::vector<std::string> events;
    std::vector<std::string> calls;
  };

  // run_launch runs to its end on this thread before the queue is drained, so the events are
  // complete; each becomes its tag's name, followed by ": " and its message when the message is
  // not empty.
  Outcome run() {
    ProgressChannel channel = open_progress_queue();
    run_launch(kInstallDir, channel.sender, services_);
    Outcome outcome{{}, calls_};
    while (auto event = channel.receiver.try_receive()) {
      std::string shown = worker_event_name(event->tag);
      if (!event->message.empty()) {
        shown += ": " + event->message;
      }
      outcome.events.push_back(shown);
    }
    return outcome;
  }

  std::string manifest_error;
  bool another_assistant_works = false;
  // How many calls were made when the lock was let go.
  std::optional<size_t> lock_let_go_at;
  // How many calls were made when the recovery ran, and for which directory.
  std::optional<size_t> recovered_before_call;
  std::string recovered_dir;
  // Answers of the protection check in turn; none means protected.
  std::vector<bool> protected_answers;
  size_t protected_calls = 0;
  std::vector<Result<std::optional<uint32_t>>> in_use_answers;
  // By default 1.0.0 is installed and the policy offers 1.1.0, so a 1.1.0 package in the downloads
  // is a newer candidate unless a test changes one of these.
  std::optional<std::string> installed = "1.0.0";
  std::vector<std::string> downloads;
  std::optional<Result<VerifiedRelease>> policy = kRelease;
  bool package_ok = true;
  std::string apply_error;
  std::string start_error;
  WorkbenchScript workbench;
  int polls = 0;
  int sleeps = 0;

 private:
  void log(std::string line) { calls_.push_back(std::move(line)); }

  LaunchServices services_;
  std::vector<std::string> calls_;
  steady_clock::time_point now_{};
};

// The full path of the 1.1.0 package, the one the default policy's release names.
const std::string kPackage = path_join(kDownloads, "VelmoQenWorkbench-Update-v1.1.0.package");

// The calls of a launch without an update: a resolve and an in-use check before the update step
// and again after it, then the start with --main in the install directory.
std::vector<std::string> started_plainly() {
  return {"resolve C:\\IDE", "in-use", "resolve C:\\IDE", "in-use",
          std::string("start ") + kProgram + " --main in C:\\IDE"};
}

// The first in-use check finds process 42, so the worker only brings it to the front; the newer
// package is neither verified nor applied.
TEST(LaunchWorkerTest, AlreadyRunningComesToTheFrontAndNothingStarts) {
  FakeLaunch launch;
  launch.in_use_answers = {std::optional<uint32_t>(42)};
  launch.downloads = {"VelmoQenWorkbench-Update-v1.1.0.package"};
  const auto outcome = launch.run();
  EXPECT_EQ(outcome.events, std::vector<std::string>{"LaunchSucceeded"});
  EXPECT_EQ(outcome.calls, (std::vector<std::string>{"resolve C:\\IDE", "in-use", "front 42"}));
}

// An installation another account could change is never started, neither
// before an update nor after one; nothing else is done for it.
TEST(LaunchWorkerTest, AnUnprotectedInstallationStartsNothing) {
  struct Case {
    const char* name;
    std::vector<bool> answers;
    std::vector<std::string> downloads;
  };
  // The first case fails the first protection check; the second passes it, goes through the update
  // step and fails the check after it, and in both cases the last logged call is a resolve.
  const Case cases[] = {
      {"from the start", {false}, {}},
      {"after the update step", {true, false}, {"VelmoQenWorkbench-Update-v1.1.0.package"}},
  };
  for (const Case& c : cases) {
    FakeLaunch launch;
    launch.protected_answers = c.answers;
    launch.downloads = c.downloads;
    const auto outcome = launch.run();
    EXPECT_EQ(outcome.events.back(),
              std::string("LaunchFailed: ") + kUnprotectedInstallationMessage)
        << c.name;
    EXPECT_EQ(outcome.calls.back(), "resolve C:\\IDE") << c.name;
    EXPECT_TRUE(std::none_of(outcome.calls.begin(), outcome.calls.end(),
                             [](const std::string& call) { return call.starts_with("start"); }))
        << c.name;
  }
}

// An interrupted update is put back before anything reads the manifest.
TEST(LaunchWorkerTest, RecoveryComesFirst) {
  FakeLaunch launch;
  launch.run();
  EXPECT_EQ(launch.recovered_before_call, std::optional<size_t>(0));
  EXPECT_EQ(launch.recovered_dir, "C:\\IDE");
}

// Each listed file is rejected as a candidate, so no policy is fetched and the launch follows
// started_plainly.
TEST(LaunchWorkerTest, WithoutACandidateTheInstalledVersionStarts) {
  FakeLaunch launch;
  // Not newer, another product's file, a bad version, a folder-like name.
  launch.downloads = {"VelmoQenWorkbench-Update-v1.0.0.package", "notes.txt",
                      "VelmoQenWorkbench-Update-v1.x.package", "VelmoQenWorkbench-Update-v2.0.0"};
  launch.workbench.window_after = 3;
  const auto outcome = launch.run();
  EXPECT_EQ(outcome.events, std::vector<std::string>{"LaunchSucceeded"});
  EXPECT_EQ(outcome.calls, started_plainly()) << "no policy is asked for without a candidate";
  // With window_after = 3 the fourth poll sees the window, after three sleeps in between.
  EXPECT_EQ(launch.sleeps, 3);
}

TEST(LaunchWorkerTest, ANewerVerifiedPackageIsAppliedAndDeletedFirst) {
  FakeLaunch launch;
  // Any newer package makes a candidate; the one applied is the policy's.
  launch.downloads = {"other", "VelmoQenWorkbench-Update-v1.0.5.package"};
  const auto outcome = launch.run();
  EXPECT_EQ(outcome.events,
            (std::vector<std::string>{"Installing: 正在应用已下载的VelmoQen工作台更新。",
                                      "ComponentInstalled", "LaunchSucceeded"}));
  // The calls run in order: policy with a three-second wait, verification, apply and delete of the
  // 1.1.0 package, then the second resolve and in-use round before the start.
  EXPECT_EQ(
      outcome.calls,
      (std::vector<std::string>{
          "resolve C:\\IDE", "in-use", "policy 3", "verify " + kPackage + " 2500000 AAAA",
          "apply " + kPackage + " C:\\IDE for 1.1.0 2500000 AAAA", "delete " + kPackage,
          "resolve C:\\IDE", "in-use", std::string("start ") + kProgram + " --main in C:\\IDE"}));
}

// The lock covers the update and is let go before the workbench starts, so
// that the started workbench's own launches are not held up.
TEST(LaunchWorkerTest, TheLockCoversTheUpdateOnly) {
  FakeLaunch launch;
  launch.downloads = {"VelmoQenWorkbench-Update-v1.1.0.package"};
  const auto outcome = launch.run();
  ASSERT_EQ(outcome.events.back(), "LaunchSucceeded");
  const auto delete_call =
      std::find(outcome.calls.begin(), outcome.calls.end(), "delete " + kPackage);
  ASSERT_NE(delete_call, outcome.calls.end());
  ASSERT_TRUE(launch.lock_let_go_at.has_value());
  // The lock count at release equals the delete's index plus one, so the lock was dropped right
  // after the delete and before the second resolve and the start.
  EXPECT_EQ(*launch.lock_let_go_at, static_cast<size_t>(delete_call - outcome.calls.begin()) + 1);
  EXPECT_TRUE(outcome.calls.back().starts_with("start "));
}

// While another assistant installs or updates, launch mode neither
// recovers nor applies anything: the installed workbench starts as it is.
TEST(LaunchWorkerTest, WhileAnotherAssistantWorksTheInstalledVersionStartsUntouched) {
  FakeLaunch launch;
  launch.another_assistant_works = true;
  launch.downloads = {"VelmoQenWorkbench-Update-v1.1.0.package"};
  const auto outcome = launch.run();
  EXPECT_EQ(outcome.events, std::vector<std::string>{"LaunchSucceeded"});
  EXPECT_EQ(outcome.calls, started_plainly()) << "no policy, no verification, no apply";
  // Without the lock the recovery step is skipped too.
  EXPECT_FALSE(launch.recovered_before_call.has_value());
}

// Every way a pending update is left alone: the installed version starts.
struct SkippedUpdateCase {
  const char* name;
  std::optional<Result<VerifiedRelease>> policy;
  bool package_ok;
  std::optional<std::string> installed;
};

class SkippedUpdateTest : public testing::TestWithParam<SkippedUpdateCase> {};

// Whatever keeps the update from being applied, the launch still succeeds, and it ends by starting
// the installed program with no apply or delete logged.
TEST_P(SkippedUpdateTest, StartsTheInstalledVersionUnchanged) {
  FakeLaunch launch;
  launch.downloads = {"VelmoQenWorkbench-Update-v1.1.0.package"};
  launch.policy = GetParam().policy;
  launch.package_ok = GetParam().package_ok;
  launch.installed = GetParam().installed;
  const auto outcome = launch.run();
  EXPECT_EQ(outcome.events, std::vector<std::string>{"LaunchSucceeded"});
  for (const std::string& call : outcome.calls) {
    EXPECT_FALSE(call.starts_with("apply") || call.starts_with("delete")) << call;
  }
  EXPECT_EQ(outcome.calls.back(), std::string("start ") + kProgram + " --main in C:\\IDE");
}

// kRelease with only its version changed, used to offer a release that is not newer than the
// installed one.
VerifiedRelease release_of(const char* version) {
  VerifiedRelease release = kRelease;
  release.latest_version = version;
  return release;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    SkippedUpdateTest,
    testing::Values(
        // No policy answer within 3 seconds (the late one is dropped).
        SkippedUpdateCase{"PolicyLate", std::nullopt, true, "1.0.0"},
        SkippedUpdateCase{"PolicyFailed", Result<VerifiedRelease>(fail("HTTP 500")), true, "1.0.0"},
        // One byte short, another digest, a folder under its name: the
        // package check says no.
        SkippedUpdateCase{"PackageNotVerified", kRelease, false, "1.0.0"},
        // The policy's release is not newer than what is installed.
        SkippedUpdateCase{"NotNewer", release_of("1.0.0"), true, "1.0.0"},
        SkippedUpdateCase{"Older", release_of("0.9.0"), true, "1.0.0"},
        SkippedUpdateCase{"ManifestUnreadable", kRelease, true, std::nullopt}),
    [](const testing::TestParamInfo<SkippedUpdateCase>& info) { return info.param.name; });

// A failed apply does not fail the launch: the installing and installed events still frame the
// step and the package stays in the downloads.
TEST(LaunchWorkerTest, AFailedApplyIsIgnoredAndThePackageKept) {
  FakeLaunch launch;
  launch.downloads = {"VelmoQenWorkbench-Update-v1.1.0.package"};
  launch.apply_error = "安装失败";
  const auto outcome = launch.run();
  EXPECT_EQ(outcome.events.back(), "LaunchSucceeded");
  EXPECT_EQ(outcome.events.size(), 3u) << "Installing and ComponentInstalled frame the step";
  for (const std::string& call : outcome.calls) {
    EXPECT_FALSE(call.starts_with("delete")) << call;
  }
}

TEST(LaunchWorkerTest, RunningAfterTheUpdateStepComesToTheFront) {
  FakeLaunch launch;
  // The check before the update step finds nothing; the one after it finds process 7, which is
  // brought to the front instead of starting the program.
  launch.in_use_answers = {std::optional<uint32_t>(), std::optional<uint32_t>(7)};
  const auto outcome = launch.run();
  EXPECT_EQ(outcome.events, std::vector<std::string>{"LaunchSucceeded"});
  EXPECT_EQ(outcome.calls.back(), "front 7");
}

// Every way the launch ends in LaunchFailed, with its message.
struct FailureCase {
  const char* name;
  // A plain function pointer, so each case's script is a lambda without captures.
  void (*script)(FakeLaunch&);
  std::string message;
};

class LaunchFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(LaunchFailureTest, EndsWithItsMessage) {
  FakeLaunch launch;
  GetParam().script(launch);
  const auto outcome = launch.run();
  EXPECT_EQ(outcome.events.back(), "LaunchFailed: " + GetParam().message);
  // Exactly one event starts with "Launch", so a failure is never reported together with a success
  // or a second failure.
  EXPECT_EQ(std::count_if(outcome.events.begin(), outcome.events.end(),
                          [](const std::string& e) { return e.starts_with("Launch"); }),
            1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    LaunchFailureTest,
    testing::Values(FailureCase{"ManifestIncomplete",
                                [](FakeLaunch& l) {
                                  l.manifest_error = "工作台安装清单或主程序不完整，无法安全启动。";
                                },
                                "工作台安装清单或主程序不完整，无法安全启动。"},
                    FailureCase{"InUseCheckFails",
                                [](FakeLaunch& l) {
                                  l.in_use_answers = {
                                      Result<std::optional<uint32_t>>(fail("占用检查失败"))};
                                },
                                "占用检查失败"},
                    FailureCase{"InvalidInstalledVersion",
                                [](FakeLaunch& l) {
                                  l.installed = "1.x";
                                  l.downloads = {"VelmoQenWorkbench-Update-v1.1.0.package"};
                                },
                                "版本号格式无效：1.x"},
                    FailureCase{"StartFails", [](FakeLaunch& l) { l.start_error = "拒绝访问。"; },
                                "启动VelmoQen工作台失败：拒绝访问。"},
                    FailureCase{"ExitsWithOneBeforeAWindow",
                                [](FakeLaunch& l) {
                                  // Never shows a window and reports exit code 1 once more than
                                  // two polls have happened.
                                  l.workbench = WorkbenchScript{-1, 2, 1, ""};
                                },
                                "VelmoQen工作台尚未显示主窗口便已退出，错误码 1"},
                    FailureCase{"ExitCodeIsSigned",
                                [](FakeLaunch& l) {
                                  // Reports a negative exit code from the first poll on, which the
                                  // message must show with its sign.
                                  l.workbench = WorkbenchScript{-1, 0, -1073741819, ""};
                                },
                                "VelmoQen工作台尚未显示主窗口便已退出，错误码 -1073741819"},
                    FailureCase{"OnlyHiddenWindows",
                                [](FakeLaunch& l) {
                                  // Neither a window nor an exit, so only the window wait's
                                  // timeout ends the launch.
                                  l.workbench = WorkbenchScript{-1, -1, 0, ""};
                                },
                                "VelmoQen工作台启动等待超时，请关闭此提示后重新尝试。"},
                    FailureCase{"ExitQueryFails",
                                [](FakeLaunch& l) {
                                  // Neither a window nor an exit, and every exit-code query fails,
                                  // which must end the launch with that query's error.
                                  l.workbench = WorkbenchScript{-1, -1, 0, "句柄无效。"};
                                },
                                "检查工作台启动状态失败：句柄无效。"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(LaunchWorkerTest, TheWindowWaitEndsAtNinetySecondsOfPolling) {
  FakeLaunch launch;
  // Neither a window nor an exit, so only the wait's end stops the polling.
  launch.workbench = WorkbenchScript{-1, -1, 0, ""};
  launch.run();
  // 100 ms a poll: the 901st look is the first at 90 s.
  EXPECT_EQ(launch.sleeps, 900);
  EXPECT_EQ(launch.polls, 901);
}

TEST(PendingPackageNameTest, NamesAndVersions) {
  EXPECT_EQ(pending_package_name("1.2.3"), "VelmoQenWorkbench-Update-v1.2.3.package");
  EXPECT_EQ(pending_package_version("VelmoQenWorkbench-Update-v1.2.3.package"), "1.2.3");
  // Rejected names: an empty version, a two-part version, a lower-case prefix, an extra suffix and
  // a missing extension.
  for (const char* name :
       {"VelmoQenWorkbench-Update-v.package", "VelmoQenWorkbench-Update-v1.2.package",
        "velmoqenworkbench-update-v1.2.3.package", "VelmoQenWorkbench-Update-v1.2.3.package.part",
        "VelmoQenWorkbench-Update-v1.2.3"}) {
    EXPECT_EQ(pending_package_version(name), std::nullopt) << name;
  }
}

// A global, because the probe takes a plain function that cannot capture which path to report as
// foreign.
std::string g_foreign_package;
// Gives the chosen path an owner SID and a protected DACL, and returns nullopt for any other path.
std::optional<ObjectSecurity> foreign_package(const std::string& path) {
  if (path != g_foreign_package) {
    return std::nullopt;
  }
  return ObjectSecurity{.owner_sid = "S-1-5-21-7-7-7-1001", .protected_dacl = true};
}

// The real package check, on real files.
TEST(VerifiedPackageTest, OnlyTheExactFileCounts) {
  test::TempDir dir;
  const std::string path = path_join(dir.path(), "VelmoQenWorkbench-Update-v1.1.0.package");
  test::write_file(path, "abc");
  // SHA-256 of "abc".
  const std::string digest = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  EXPECT_TRUE(is_verified_package(path, 3, digest));
  // The digest is matched without regard to case.
  EXPECT_TRUE(is_verified_package(
      path, 3, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
  EXPECT_FALSE(is_verified_package(path, 4, digest)) << "one byte short";
  EXPECT_FALSE(is_verified_package(path, 3, std::string(64, 'A'))) << "another digest";
  const std::string folder = path_join(dir.path(), "folder.package");
  ASSERT_TRUE(create_directories(folder).has_value());
  // A directory under the package name fails even with size 0.
  EXPECT_FALSE(is_verified_package(folder, 0, digest)) << "a directory under its name";
  EXPECT_FALSE(is_verified_package(path_join(dir.path(), "missing.package"), 3, digest));
  // The right bytes in a file another account owns are not ours to apply.
  g_foreign_package = path;
  // The probe stays in place until the end of the test, so only the last check sees the foreign
  // owner.
  const ScopedObjectSecurityProbe probe(foreign_package);
  EXPECT_FALSE(is_verified_package(path, 3, digest)) << "a foreign-owned file";
}

TEST(FetchReleaseWithinTest, AnAnswerInTimeIsTaken) {
  // The fetcher answers at once, well within five seconds, so its answer is returned as given.
  const auto answer = fetch_release_within([] { return Result<VerifiedRelease>(kRelease); }, 5s);
  ASSERT_TRUE(answer.has_value());
  ASSERT_TRUE(answer->has_value());
  EXPECT_EQ(**answer, kRelease);
}

TEST(FetchReleaseWithinTest, ALateAnswerIsDropped) {
  // Shared atomics, so the fetcher's thread can still use them after fetch_release_within has
  // returned without its answer.
  auto released = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  const auto started = steady_clock::now();
  const auto answer = fetch_release_within(
      [released, finished]() -> Result<VerifiedRelease> {
        while (!released->load()) {
          std::this_thread::sleep_for(5ms);
        }
        finished->store(true);
        return kRelease;
      },
      200ms);
  EXPECT_FALSE(answer.has_value());
  // The late case returns nothing, and only after the full 200 ms deadline has passed.
  EXPECT_GE(steady_clock::now() - started, 200ms);
  // The fetcher ends later without anybody to hand its answer to.
  released->store(true);
  // Waits up to 200 × 5 ms, one second, for the abandoned fetcher to finish on its own.
  for (int i = 0; i < 200 && !finished->load(); ++i) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(finished->load());
}

}  // namespace
}  // namespace velmo
