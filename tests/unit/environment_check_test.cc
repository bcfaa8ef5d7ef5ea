/*
 * Drives check_environment through EnvironmentProbes whose three callbacks answer from fixture
 * fields and log each call. A test sets version_, detection_ or status_, calls check(), then reads
 * the result and the logs. detections_ counts component detections, rated_ collects each directory
 * whose install status was asked, and releases_seen_ records the release given to every probe call
 * in call order.
 */
#include "environment/environment_check.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

// Scripted answers of the machine, recording what the check asked.
class EnvironmentCheckTest : public testing::Test {
 protected:
  // The lambdas capture this and read the fields when they are called. A field changed between two
  // checks therefore changes only the later answers.
  EnvironmentCheckTest() {
    probes_.read_os_version = [this] { return version_; };
    probes_.detect_components = [this](const std::optional<VerifiedRelease>& release) {
      ++detections_;
      releases_seen_.push_back(release);
      return detection_;
    };
    probes_.installed_status = [this](const std::string& dir,
                                      const std::optional<VerifiedRelease>& release) {
      rated_.push_back(dir);
      releases_seen_.push_back(release);
      return status_;
    };
  }

  EnvironmentCheck check(const std::optional<std::string>& dir,
                         const std::optional<VerifiedRelease>& release = std::nullopt) {
    return check_environment(dir, release, probes_);
  }

  EnvironmentProbes probes_;
  // The default version is one the first test shows as supported, labelled Build 19045.
  std::optional<OsVersion> version_ = OsVersion{10, 0, 19045, kProductWorkstation};
  ComponentDetection detection_;
  InstalledStatus status_ = InstalledStatus::kNotInstalled;
  int detections_ = 0;
  std::vector<std::string> rated_;
  // The release each probe was asked against, in order.
  std::vector<std::optional<VerifiedRelease>> releases_seen_;
};

// With this detection, present holds the three system updates and the runtime, while ready holds
// Workbench from installer_ready. With no directory given, installed_status is never called.
TEST_F(EnvironmentCheckTest, SupportedSystemCopiesDetectionIntoTheReport) {
  detection_.webview2_present = true;
  detection_.workbench_current = false;
  detection_.workbench_installer_ready = true;
  const EnvironmentCheck result = check(std::nullopt);
  EXPECT_EQ(result.report.os_label, "Windows 10 x64 · Build 19045");
  EXPECT_EQ(result.report.verdict, "正常版");
  EXPECT_TRUE(result.report.supported);
  EXPECT_EQ(result.report.present,
            (ComponentSet{Component::ServicePack1, Component::Kb4490628, Component::Kb4474419,
                          Component::WebView2Runtime}));
  EXPECT_EQ(result.report.ready, ComponentSet{Component::Workbench});
  EXPECT_FALSE(result.workbench_status.has_value()) << "no install location known";
  EXPECT_TRUE(rated_.empty());
}

// On version 6.1 detection is skipped entirely (zero calls), so both sets stay empty even though
// detection_ reports the runtime.
TEST_F(EnvironmentCheckTest, UnsupportedSystemDetectsNothing) {
  version_ = OsVersion{6, 1, 7601, kProductWorkstation};
  detection_.webview2_present = true;
  const EnvironmentCheck result = check(std::nullopt);
  EXPECT_EQ(detections_, 0);
  EXPECT_FALSE(result.report.supported);
  EXPECT_EQ(result.report.present, ComponentSet{});
  EXPECT_EQ(result.report.ready, ComponentSet{});
}

// A version that cannot be read runs no detection and yields the fixed label and waiting verdict.
TEST_F(EnvironmentCheckTest, UnreadableVersionWaitsForAnotherCheck) {
  version_ = std::nullopt;
  const EnvironmentCheck result = check(std::nullopt);
  EXPECT_EQ(result.report.os_label, "Windows（版本读取失败）");
  EXPECT_EQ(result.report.verdict, "等待检测");
  EXPECT_EQ(detections_, 0);
}

// With a directory given, the Workbench flag follows only that directory's status: it is present
// only for kCurrent, and detection_.workbench_current is ignored.
TEST_F(EnvironmentCheckTest, ChosenLocationDecidesTheWorkbenchFlag) {
  struct Case {
    bool detected_current;
    InstalledStatus chosen;
    bool present;
  };
  const Case cases[] = {
      {true, InstalledStatus::kNotInstalled, false},
      {true, InstalledStatus::kOutdated, false},
      {false, InstalledStatus::kCurrent, true},
  };
  // The fixture is reused across iterations, so rated_ grows by one per check and back() holds the
  // last directory.
  for (const Case& c : cases) {
    detection_.workbench_current = c.detected_current;
    status_ = c.chosen;
    const EnvironmentCheck result = check("E:\\Tools\\IDE");
    EXPECT_EQ(result.workbench_status, c.chosen);
    EXPECT_EQ(result.report.present.contains(Component::Workbench), c.present);
  }
  EXPECT_EQ(rated_.back(), "E:\\Tools\\IDE");
}

// Detection and the chosen location are both rated against the release the
// caller hands in, and against nothing before a policy was accepted.
TEST_F(EnvironmentCheckTest, BothRatingsUseTheGivenRelease) {
  // Each check calls detection and then the directory rating. The two checks, the second with the
  // default nullopt, give four log entries in that order.
  const VerifiedRelease release{"1.10.0", "https://localhost/v1/downloads/x", std::string(64, 'A'),
                                10};
  check("D:\\IDE", release);
  check("D:\\IDE");
  const std::vector<std::optional<VerifiedRelease>> expected = {release, release, std::nullopt,
                                                                std::nullopt};
  EXPECT_EQ(releases_seen_, expected);
}

// On version 6.3, which is unsupported, the directory is still rated, and kCurrent puts Workbench
// into present.
TEST_F(EnvironmentCheckTest, LocationIsRatedEvenOnUnsupportedSystems) {
  version_ = OsVersion{6, 3, 9600, kProductWorkstation};
  status_ = InstalledStatus::kCurrent;
  const EnvironmentCheck result = check("D:\\IDE");
  EXPECT_EQ(result.workbench_status, InstalledStatus::kCurrent);
  EXPECT_TRUE(result.report.present.contains(Component::Workbench));
}

}  // namespace
}  // namespace velmo
