/*
 * Checks row(), which builds each of the component rows on the screen (icon state, label, status
 * text and colour) from a UiState and TextInputs. A table of RowCase entries drives one
 * parameterised test. Each case starts from test::checked_state for a screen, an installed status
 * and a support flag. It then sets the runtime's present and ready bits, the update flag, the
 * component in progress and a progress of 37, and asks for one row. The remaining tests cover the
 * label order, indexes outside the rows, a missing policy, and a state whose report was removed.
 */
#include "screen/component_rows.h"

#include <gtest/gtest.h>

#include "ui_test_state.h"

namespace velmo {
namespace {

// The colours are compared exactly: grey for normal text, and red where the system row marks an
// unsupported system, as the cases and the no-report test expect.
constexpr Rgb kGrey{204, 204, 204};
constexpr Rgb kRed{244, 135, 113};

// One table entry: the state to build, the value k passed to row() as its third argument, and the
// expected icon, status text and colour. The name becomes the instance name.
struct RowCase {
  const char* name;
  Screen screen;
  InstalledStatus ws;
  bool supported;
  // These two flags set the runtime's bits in the report's present and ready sets. Ready without
  // present gives the downloaded-awaiting-install status.
  bool webview2_present;
  bool webview2_ready;
  bool is_update;
  Component current;
  int k;
  IconState icon;
  const char* status;
  Rgb colour;
};

constexpr auto kOk = IconState::kOk;
constexpr auto kPending = IconState::kPending;
constexpr auto kMissing = IconState::kMissing;
constexpr auto kWb = Component::Workbench;
constexpr auto kWv = Component::WebView2Runtime;

// Release 2.3.4 with a 123.5 MB installer; progress 37 %; the step has run 59 s.
const RowCase kRowCases[] = {
    // Row 0: the system.
    {"SystemChecking", Screen::Checking, test::kNotInstalled, true, true, false, false, kWb, 0,
     kPending, "正在检测…", kGrey},
    {"SystemSupported", Screen::Ready, test::kNotInstalled, true, true, false, false, kWb, 0, kOk,
     test::kTestOsLabel, kGrey},
    {"SystemUnsupported", Screen::Ready, test::kNotInstalled, false, true, false, false, kWb, 0,
     kMissing, test::kTestOsLabel, kRed},
    {"SystemUnsupportedFailed", Screen::Failed, test::kNotInstalled, false, true, false, false, kWb,
     0, kMissing, test::kTestOsLabel, kRed},
    // Rows 1-3: informational.
    {"ServicePackChecking", Screen::Checking, test::kNotInstalled, true, true, false, false, kWb, 1,
     kPending, "正在检测…", kGrey},
    {"ServicePackNotNeeded", Screen::Ready, test::kNotInstalled, true, true, false, false, kWb, 1,
     kOk, "当前系统不需要", kGrey},
    {"KbNotNeededWhileDownloading", Screen::Downloading, test::kNotInstalled, true, false, false,
     false, kWv, 2, kOk, "当前系统不需要", kGrey},
    {"KbUnsupported", Screen::Ready, test::kNotInstalled, false, true, false, false, kWb, 3,
     kMissing, "当前系统不支持", kGrey},
    // Row 4: the WebView2 runtime.
    {"RuntimeChecking", Screen::Checking, test::kNotInstalled, true, false, false, false, kWv, 4,
     kPending, "正在检测…", kGrey},
    {"RuntimePresent", Screen::Ready, test::kNotInstalled, true, true, false, false, kWb, 4, kOk,
     "已安装", kGrey},
    {"RuntimePresentUnsupported", Screen::Ready, test::kNotInstalled, false, true, false, false,
     kWb, 4, kMissing, "当前系统不支持", kGrey},
    {"RuntimeMissing", Screen::Ready, test::kNotInstalled, true, false, false, false, kWv, 4,
     kMissing, "未安装 · 下载 1.7 MB", kGrey},
    {"RuntimeDownloaded", Screen::Ready, test::kNotInstalled, true, false, true, false, kWv, 4,
     kPending, "已下载 · 待安装", kGrey},
    {"RuntimeDownloading", Screen::Downloading, test::kNotInstalled, true, false, false, false, kWv,
     4, kPending, "正在下载 · 37% · 1.7 MB", kGrey},
    {"RuntimeInstalling", Screen::InstallInProgress, test::kNotInstalled, true, false, true, true,
     kWv, 4, kPending, "正在安装 · 已用时 00分59秒", kGrey},
    {"RuntimeDownloadedWhileWorkbenchDownloads", Screen::Downloading, test::kNotInstalled, true,
     false, true, false, kWb, 4, kPending, "已下载 · 待安装", kGrey},
    {"RuntimeFailedAfterDownload", Screen::Failed, test::kNotInstalled, true, false, false, false,
     kWv, 4, kMissing, "未安装 · 下载 1.7 MB", kGrey},
    // Row 5: the workbench.
    {"WorkbenchChecking", Screen::Checking, test::kOutdated, true, true, false, false, kWb, 5,
     kPending, "正在检测…", kGrey},
    {"WorkbenchNotInstalled", Screen::Ready, test::kNotInstalled, true, true, false, false, kWb, 5,
     kMissing, "未安装 · v2.3.4 · 下载 123.5 MB", kGrey},
    {"WorkbenchCurrent", Screen::Ready, test::kCurrent, true, true, false, false, kWb, 5, kOk,
     "已是当前版本", kGrey},
    {"WorkbenchOutdated", Screen::Ready, test::kOutdated, true, true, false, false, kWb, 5,
     kMissing, "已安装 · 可更新 · 下载 123.5 MB", kGrey},
    {"WorkbenchUnsupported", Screen::Ready, test::kOutdated, false, true, false, false, kWb, 5,
     kMissing, "当前系统不支持", kGrey},
    {"WorkbenchWaitingForExit", Screen::WaitingForExit, test::kOutdated, true, true, false, true,
     kWb, 5, kPending, "正在等待工作台正常退出", kGrey},
    {"WorkbenchDownloading", Screen::Downloading, test::kNotInstalled, true, true, false, false,
     kWb, 5, kPending, "正在下载 · 37% · 123.5 MB", kGrey},
    {"WorkbenchInstalling", Screen::InstallInProgress, test::kNotInstalled, true, true, false,
     false, kWb, 5, kPending, "正在安装 · 已用时 00分59秒", kGrey},
    {"WorkbenchUpdating", Screen::InstallInProgress, test::kOutdated, true, true, false, true, kWb,
     5, kPending, "正在更新 · 已用时 00分59秒", kGrey},
    {"WorkbenchWaitsWhileRuntimeDownloads", Screen::Downloading, test::kNotInstalled, true, false,
     false, false, kWv, 5, kMissing, "未安装 · v2.3.4 · 下载 123.5 MB", kGrey},
    {"WorkbenchOutdatedWhileRuntimeInstalls", Screen::InstallInProgress, test::kOutdated, true,
     false, true, true, kWv, 5, kMissing, "已安装 · 可更新 · 下载 123.5 MB", kGrey},
};

class ComponentRowTest : public testing::TestWithParam<RowCase> {};

TEST_P(ComponentRowTest, IconStatusAndColour) {
  const RowCase& c = GetParam();
  // checked_state supplies a checked state with a report. The lines below overwrite only the
  // fields the table varies, so all other report content comes from the helper.
  UiState state = test::checked_state(c.screen, c.ws, c.supported);
  state.report->present.set(Component::WebView2Runtime, c.webview2_present);
  state.report->ready.set(Component::WebView2Runtime, c.webview2_ready);
  state.is_update = c.is_update;
  state.current_component = c.current;
  // Fixed at 37, so every downloading case expects 37% in its status.
  state.progress = 37;

  // The 59 elapsed seconds show up in the installing and updating texts as zero minutes and 59
  // seconds. The test release supplies version 2.3.4 and the 123.5 MB size.
  const ComponentRow got = row(state, TextInputs{test::test_release(), 59}, c.k);

  EXPECT_EQ(got.icon, c.icon);
  EXPECT_EQ(got.status, c.status);
  EXPECT_EQ(got.colour, c.colour);
}

// The fourth argument names each instance after the case's name field, so a failure shows which
// row case broke.
INSTANTIATE_TEST_SUITE_P(Table,
                         ComponentRowTest,
                         testing::ValuesIn(kRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComponentRowsTest, LabelsInOrder) {
  // The array bound is the row count, so each index from 0 to kComponentRowCount - 1 has its
  // expected label, in display order.
  const char* const labels[kComponentRowCount] = {
      "操作系统与架构", "Service Pack 1",    "KB4490628",
      "KB4474419",      "WebView2 运行环境", "VelmoQen工作台",
  };
  const UiState state = test::checked_state(Screen::Ready, test::kNotInstalled);
  for (int k = 0; k < kComponentRowCount; ++k) {
    EXPECT_EQ(row(state, TextInputs{}, k).label, labels[k]) << k;
  }
}

TEST(ComponentRowsTest, OutOfRangeRowsAreEmpty) {
  const UiState state = test::checked_state(Screen::Ready, test::kNotInstalled);
  // Indexes just outside both ends of the range give a value-initialised ComponentRow, not the
  // nearest row.
  EXPECT_EQ(row(state, TextInputs{}, -1), ComponentRow{});
  EXPECT_EQ(row(state, TextInputs{}, kComponentRowCount), ComponentRow{});
}

TEST(ComponentRowsTest, WithoutPolicyTheMissingWorkbenchWaitsForTheServer) {
  const UiState state = test::checked_state(Screen::Ready, test::kNotInstalled);
  // With no release, the version part falls back to the waiting text and the size falls back to
  // the waiting-for-server text, the same fallbacks the label helpers use.
  EXPECT_EQ(row(state, TextInputs{}, 5).status, "未安装 · v等待检测 · 下载 等待服务器");
}

TEST(ComponentRowsTest, DownloadedWorkbenchWaitingForInstallIsPending) {
  UiState state = test::checked_state(Screen::Downloading, test::kNotInstalled);
  state.current_component = Component::WebView2Runtime;
  state.report->present.set(Component::WebView2Runtime, false);
  // The workbench is ready while the runtime is still the current download. The not-installed
  // workbench row therefore shows pending instead of missing, unlike the table case where nothing
  // is ready.
  state.report->ready.set(Component::Workbench);
  EXPECT_EQ(row(state, TextInputs{}, 5).icon, IconState::kPending);
}

// Every supported system shows rows 1-3 as not needed once the check is over,
// on every screen.
TEST(ComponentRowsTest, ServicingRowsAreNeverNeededAfterTheCheck) {
  const Screen screens[] = {Screen::Ready,    Screen::Downloading, Screen::InstallInProgress,
                            Screen::Finished, Screen::Failed,      Screen::WaitingForExit};
  for (Screen screen : screens) {
    UiState state = test::checked_state(screen, test::kNotInstalled);
    // The service pack is the component in progress, which shows that being the current step does
    // not change these rows.
    state.current_component = Component::ServicePack1;
    for (int k = 1; k <= 3; ++k) {
      const ComponentRow got = row(state, TextInputs{}, k);
      EXPECT_EQ(got.icon, IconState::kOk) << k;
      EXPECT_EQ(got.status, "当前系统不需要") << k;
    }
  }
}

TEST(ComponentRowsTest, NoReportAfterTheCheckShowsUnsupported) {
  UiState state = test::checked_state(Screen::Failed, test::kNotInstalled);
  // Dropping the report after checked_state removes what the check found. Row 0 then turns red and
  // missing with an empty status, and the runtime row reads as unsupported.
  state.report.reset();
  EXPECT_EQ(row(state, TextInputs{}, 0),
            (ComponentRow{IconState::kMissing, "操作系统与架构", "", kRed}));
  EXPECT_EQ(row(state, TextInputs{}, 4).status, "当前系统不支持");
}

}  // namespace
}  // namespace velmo
