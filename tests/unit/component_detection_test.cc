/*
 * Tests the cached-download check and component detection. is_cached_file_ready accepts only a
 * regular file with the expected size and, when a digest is given, a matching SHA-256 in either
 * letter case. detect_components is run against a fixture that points ProgramData,
 * ProgramFiles(x86) and LOCALAPPDATA at folders under a temporary directory. The WebView2 version
 * and fixed-drive probes are stubbed in each test.
 */
#include "environment/component_detection.h"

#include <gtest/gtest.h>

#include "network/sha256_file.h"
#include "product_files/install_manifest.h"
#include "release_fixture.h"
#include "temp_dir.h"
#include "test_env.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace velmo {
namespace {

class CachedFileTest : public testing::Test {
 protected:
  test::TempDir dir_{"velmo-cache"};
  std::string path_ = dir_.join("cached.exe");
};

TEST_F(CachedFileTest, RightSizeAndDigestIsReady) {
  test::write_file(path_, "bootstrapper bytes");
  const std::string digest = sha256_file(path_).value();
  // 18 is the length of "bootstrapper bytes".
  EXPECT_TRUE(is_cached_file_ready(path_, 18, digest));
  // Lowers the digest to check that letter case does not matter.
  std::string lower = digest;
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  EXPECT_TRUE(is_cached_file_ready(path_, 18, lower));
}

TEST_F(CachedFileTest, OneChangedByteOrAnotherSizeIsNotReady) {
  test::write_file(path_, "bootstrapper bytes");
  const std::string digest = sha256_file(path_).value();
  // Same length, last byte changed, so only the digest can catch it.
  test::write_file(path_, "bootstrapper bytez");
  EXPECT_FALSE(is_cached_file_ready(path_, 18, digest));
  test::write_file(path_, "bootstrapper bytes!");
  // 19 bytes against 18 expected fails on size alone, with no digest given.
  EXPECT_FALSE(is_cached_file_ready(path_, 18, std::nullopt));
}

TEST_F(CachedFileTest, SizeAloneDecidesWhenNoDigestIsGiven) {
  test::write_file(path_, "0123456789");
  EXPECT_TRUE(is_cached_file_ready(path_, 10, std::nullopt));
  EXPECT_FALSE(is_cached_file_ready(path_, 11, std::nullopt));
}

TEST_F(CachedFileTest, MissingFileOrDirectoryIsNotReady) {
  // A missing file is not ready even when the expected size is 0.
  EXPECT_FALSE(is_cached_file_ready(path_, 0, std::nullopt));
  ASSERT_TRUE(create_directories(path_));
  EXPECT_FALSE(is_cached_file_ready(path_, 0, std::nullopt));
}

#ifndef _WIN32
TEST_F(CachedFileTest, LinkToARightFileIsNotReady) {
  const std::string real = dir_.join("real.exe");
  test::write_file(real, "0123456789");
  // The link's target has the right size, but a link is refused.
  ASSERT_EQ(::symlink(real.c_str(), path_.c_str()), 0);
  EXPECT_FALSE(is_cached_file_ready(path_, 10, std::nullopt));
}
#endif

// A machine of its own: data root, runtime folders, no recorded location
// (so discovery lands on a default that holds nothing) unless a test records
// one.
class DetectComponentsTest : public testing::Test {
 protected:
  // Points the three folder variables at the temporary directory. The downloads folder under the
  // ProgramData root is where detection looks for cached installers.
  DetectComponentsTest()
      : program_data_("ProgramData", data_.path()),
        machine_env_("ProgramFiles(x86)", data_.join("pf86")),
        user_env_("LOCALAPPDATA", data_.join("lad")),
        downloads_(path_join(path_join(data_.path(), "VelmoInstaller"), "downloads")) {
    EXPECT_TRUE(create_directories(downloads_));
  }

  // Probes report no WebView2 version and no fixed drives, so detection depends only on the files
  // the test writes.
  ComponentDetection detect(const std::optional<VerifiedRelease>& release = std::nullopt) {
    DetectionProbes probes;
    probes.query_webview2_version = [](const std::string&, const std::string&) {
      return std::optional<std::string>();
    };
    probes.is_fixed_drive = [](const std::string&) { return false; };
    return detect_components(release, probes);
  }

  // An installation at a recorded location.
  void install(const std::string& version) {
    // Writes a main program and an install manifest for `version`, then records the folder so
    // detection finds it.
    const std::string dir = data_.join("IDE");
    ASSERT_TRUE(create_directories(dir));
    const std::string program = path_join(dir, kMainProgramFileName);
    test::write_file(program, "MZ");
    ASSERT_TRUE(
        write_install_manifest(path_join(dir, kInstallManifestFileName), dir, program, version));
    ASSERT_TRUE(record_install_location(dir));
  }

  // Declared first so it is constructed before the members below that read its paths.
  test::TempDir data_{"velmo-detect"};
  test::ScopedEnv program_data_;
  test::ScopedEnv machine_env_;
  test::ScopedEnv user_env_;
  std::string downloads_;
};

TEST_F(DetectComponentsTest, FreshMachineHasNothingReady) {
  const ComponentDetection detection = detect();
  EXPECT_TRUE(detection.sp1_present);
  EXPECT_TRUE(detection.kb4490628_present);
  EXPECT_TRUE(detection.kb4474419_present);
  EXPECT_FALSE(detection.webview2_present);
  EXPECT_FALSE(detection.workbench_current);
  EXPECT_FALSE(detection.webview2_bootstrapper_ready);
  EXPECT_FALSE(detection.workbench_installer_ready);
}

TEST_F(DetectComponentsTest, CachedInstallerOfTheReleaseIsReadyBySize) {
  // The cache name carries the release version, so only a release of 1.10.0 looks at this file.
  const std::string cached = path_join(downloads_, "VelmoQenWorkbench-Update-v1.10.0.package");
  test::write_file(cached, "0123456789");
  // With no release, the expected size is unknown and the cache is not ready.
  EXPECT_FALSE(detect().workbench_installer_ready) << "no policy fetched yet";
  // Ready only when the release's expected size, 10, matches the 10-byte file.
  EXPECT_TRUE(detect(test::release_of("1.10.0", 10)).workbench_installer_ready);
  EXPECT_FALSE(detect(test::release_of("1.10.0", 11)).workbench_installer_ready);
  EXPECT_FALSE(detect(test::release_of("1.11.0", 10)).workbench_installer_ready)
      << "cache of another version";
}

TEST_F(DetectComponentsTest, CurrentWorkbenchAtTheDiscoveredLocationSkipsTheInstaller) {
  test::write_file(path_join(downloads_, "VelmoQenWorkbench-Update-v1.10.0.package"), "0123456789");
  // With a current workbench installed, the cached installer is no longer checked.
  install("1.10.0");
  const ComponentDetection current = detect(test::release_of("1.10.0", 10));
  EXPECT_TRUE(current.workbench_current);
  EXPECT_FALSE(current.workbench_installer_ready) << "not looked at when current";

  // The installed 1.10.0 is not current for a 1.11.0 release.
  EXPECT_FALSE(detect(test::release_of("1.11.0", 10)).workbench_current);
}

TEST_F(DetectComponentsTest, BootstrapperOfTheWrongSizeIsNotReady) {
  // The bootstrapper file exists but has the wrong size, so it is not ready.
  test::write_file(path_join(downloads_, "MicrosoftEdgeWebview2Setup.exe"), "MZ not the one");
  EXPECT_FALSE(detect().webview2_bootstrapper_ready);
}

TEST_F(DetectComponentsTest, PresentRuntimeSkipsTheBootstrapper) {
  std::string folder = data_.join("pf86");
  // Builds pf86/Microsoft/EdgeWebView/Application/120.0.2210.91, the folder for the version the
  // probe reports.
  for (const char* part : {"Microsoft", "EdgeWebView", "Application", "120.0.2210.91"}) {
    folder = path_join(folder, part);
  }
  ASSERT_TRUE(create_directories(folder));
  test::write_file(path_join(folder, "msedgewebview2.exe"), "MZ");
  test::write_file(path_join(folder, "msedge.dll"), "MZ");
  DetectionProbes probes;
  // Reports a version only when queried under HKLM, so detection must find the runtime there.
  probes.query_webview2_version = [](const std::string& root, const std::string&) {
    return root == "HKLM" ? std::optional<std::string>("120.0.2210.91") : std::nullopt;
  };
  probes.is_fixed_drive = [](const std::string&) { return false; };
  const ComponentDetection detection = detect_components(std::nullopt, probes);
  EXPECT_TRUE(detection.webview2_present);
  EXPECT_FALSE(detection.webview2_bootstrapper_ready);
}

}  // namespace
}  // namespace velmo
