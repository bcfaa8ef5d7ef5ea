#include "main/quiet_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velmo {
namespace {

struct QuietLineCase {
  const char* name;
  std::vector<std::string> args;
  // Nothing: an invalid command line.
  std::optional<QuietOptions> options;
};

bool same(const QuietOptions& a, const QuietOptions& b) {
  return a.install_dir == b.install_dir && a.log_path == b.log_path &&
         a.wait_for_process == b.wait_for_process;
}

class QuietOptionsTest : public testing::TestWithParam<QuietLineCase> {};

TEST_P(QuietOptionsTest, ReadsTheUnattendedCommandLineStrictly) {
  const QuietLineCase& c = GetParam();
  const std::optional<QuietOptions> parsed = parse_quiet_options(c.args);
  ASSERT_EQ(parsed.has_value(), c.options.has_value());
  if (parsed) {
    EXPECT_TRUE(same(*parsed, *c.options));
  }
}

const std::string kQuietProgram = "C:\\Downloads\\velmo-assistant.exe";

INSTANTIATE_TEST_SUITE_P(
    Lines,
    QuietOptionsTest,
    testing::Values(
        QuietLineCase{"QuietAlone", {kQuietProgram, "--quiet"}, QuietOptions{}},
        QuietLineCase{"EveryOption",
                      {kQuietProgram, "--install-dir", "D:\\IDE", "--quiet", "--log", "C:\\l.txt",
                       "--wait-for-process", "42"},
                      QuietOptions{"D:\\IDE", "C:\\l.txt", "42"}},
        QuietLineCase{
            "PathWithSpaces",
            {kQuietProgram, "--quiet", "--install-dir", "C:\\Program Files\\VelmoQen工作台"},
            QuietOptions{"C:\\Program Files\\VelmoQen工作台", std::nullopt, std::nullopt}},
        QuietLineCase{"UnknownSwitch", {kQuietProgram, "--quiet", "--silent"}, std::nullopt},
        QuietLineCase{"StrayValue", {kQuietProgram, "--quiet", "D:\\IDE"}, std::nullopt},
        QuietLineCase{"WindowModeSwitch", {kQuietProgram, "--quiet", "--installer"}, std::nullopt},
        QuietLineCase{"LaunchModeSwitch",
                      {kQuietProgram, "--quiet", "--launch-main"},
                      std::nullopt},
        QuietLineCase{"InstallDirWithoutValue",
                      {kQuietProgram, "--quiet", "--install-dir"},
                      std::nullopt},
        QuietLineCase{"LogWithoutValue", {kQuietProgram, "--log", "--quiet"}, std::nullopt},
        QuietLineCase{"EmptyValue", {kQuietProgram, "--quiet", "--install-dir", ""}, std::nullopt},
        QuietLineCase{
            "TwoInstallDirs",
            {kQuietProgram, "--quiet", "--install-dir", "D:\\A", "--install-dir", "D:\\B"},
            std::nullopt},
        QuietLineCase{"TwiceQuiet", {kQuietProgram, "--quiet", "--quiet"}, std::nullopt},
        QuietLineCase{"SwitchesAreCaseSensitive",
                      {kQuietProgram, "--quiet", "--LOG", "x"},
                      std::nullopt}),
    [](const testing::TestParamInfo<QuietLineCase>& info) { return std::string(info.param.name); });

TEST(UsageSwitchTest, HelpAndSlashQuestionMarkAskForUsageAnywhereButAsTheProgram) {
  EXPECT_TRUE(asks_for_usage({kQuietProgram, "--help"}));
  EXPECT_TRUE(asks_for_usage({kQuietProgram, "--quiet", "/?"}));
  EXPECT_FALSE(asks_for_usage({kQuietProgram}));
  EXPECT_FALSE(asks_for_usage({"--help"}));
  EXPECT_FALSE(asks_for_usage({kQuietProgram, "-h", "/help"}));
  EXPECT_TRUE(asks_for_quiet({kQuietProgram, "--resume", "--quiet"}));
  EXPECT_FALSE(asks_for_quiet({"--quiet"}));
}

// The usage text names every exit code an administrator may meet.
TEST(UsageSwitchTest, TheUsageNamesEveryExitCode) {
  const std::string usage = kUsageText;
  for (const char* code : {"0 ", "3010", "1641", "1602", "1603", "1618", "1639"}) {
    EXPECT_NE(usage.find(code), std::string::npos) << code;
  }
  EXPECT_NE(usage.find("--quiet"), std::string::npos);
  EXPECT_NE(usage.find("--log"), std::string::npos);
}

}  // namespace
}  // namespace velmo
