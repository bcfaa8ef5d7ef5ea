/*
 * Checks, row by row, the texts and button states that the screen functions derive from a UiState.
 * Each ScreenCase row builds a checked state for one screen and installed status, then overrides
 * the update flag, the current component, the progress and an optional message. The test compares
 * the header, title, description, status line, footnote and button results with that row. Status
 * lines also take a TextInputs holding the test release and a count of elapsed seconds. Further
 * tests cover the Ready count of missing components, a missing report, the download line without a
 * message, hour-long elapsed times and the location text.
 */
#include "screen/screen_texts.h"

#include <gtest/gtest.h>

#include "screen/button_states.h"
#include "ui_test_state.h"

namespace velmo {
namespace {

// These are the footnotes shared by the rows. In this table an outdated ws selects the update note
// even where is_update is false, as in CheckingUpdate and the Ready rows. Failed and
// WaitingForExit rows have notes of their own.
constexpr char kInstallNote[] = "只下载当前电脑缺少的组件；下载完成后会先校验文件，再开始安装。";
constexpr char kUpdateNote[] = "更新会先校验下载文件，并在替换前再次确认已安装程序没有运行。";
constexpr char kFailedNote[] = "可点击重新检测再次尝试；未通过 SHA256 校验的文件绝不会执行。";
constexpr char kWaitingNote[] = "工作台正在正常退出；助手确认进程结束后会自动继续更新。";

// A row lists the inputs first (screen through current), then the expected texts and button
// results. The name becomes the instantiated test's suffix.
struct ScreenCase {
  const char* name;
  Screen screen;
  // This is the installed status handed to checked_state. In these rows it picks the install or
  // the update wording of the header on the Checking, Ready and Finished screens.
  InstalledStatus ws;
  // This value is passed to checked_state. When it is false, a Ready row keeps its header, title
  // and description, but the status line and primary button switch to the unsupported texts and
  // the primary button is inactive.
  bool supported;
  // This value is copied onto state.is_update. Among these rows, only the Downloading, Installing,
  // Finished, Failed and WaitingForExit rows set it.
  bool is_update;
  const char* message;  // nullptr: none
  // This value becomes state.current_component. It picks what the Installing status line names:
  // the runtime row names the runtime, and the workbench rows name the workbench with the release
  // version.
  Component current;
  const char* header;
  const char* title;
  const char* description;
  const char* status;
  bool busy;  // secondary, close and choose-directory disabled
  const char* primary;
  // This is true only on supported Ready rows and on Finished rows, where the primary button
  // starts or opens. It is false on every screen while work is running or has failed.
  bool primary_active;
  const char* footnote;
};

// Each state has the runtime present, so one component (the workbench) is
// missing unless ws = 2; the release is 2.3.4, the step has run 75 s.
const ScreenCase kScreenCases[] = {
    {"CheckingInstall", Screen::Checking, test::kNotInstalled, true, false, nullptr,
     Component::Workbench, "准备安装", "正在检查运行环境",
     "将根据当前 Windows 版本自动选择合适的安装方案。", "正在检测组件 · 40%", false, "正在检测",
     false, kInstallNote},
    {"CheckingUpdate", Screen::Checking, test::kOutdated, true, false, nullptr,
     Component::Workbench, "准备更新", "正在检查运行环境",
     "将根据当前 Windows 版本自动选择合适的安装方案。", "正在检测组件 · 40%", false, "正在检测",
     false, kUpdateNote},
    {"ReadyNotInstalled", Screen::Ready, test::kNotInstalled, true, false, nullptr,
     Component::Workbench, "准备安装", "环境检测完成",
     "当前电脑未安装工作台，将下载缺少的组件后完成安装。", "检测完成 · 发现 1 项需要安装", false,
     "开始安装", true, kInstallNote},
    {"ReadyOutdated", Screen::Ready, test::kOutdated, true, false, nullptr, Component::Workbench,
     "准备更新", "发现可更新的工作台", "更新助手会等待旧工作台正常退出，并自动完成更新。",
     "检测完成 · 已安装工作台，可以在线更新", false, "立即更新", true, kUpdateNote},
    {"ReadyCurrent", Screen::Ready, test::kCurrent, true, false, nullptr, Component::Workbench,
     "准备安装", "当前已经是目标版本", "所需组件均已就绪，可以直接打开VelmoQen工作台。",
     "检测完成 · 当前已经是目标版本", false, "打开程序", true, kInstallNote},
    {"ReadyUnsupported", Screen::Ready, test::kNotInstalled, false, false, nullptr,
     Component::Workbench, "准备安装", "环境检测完成",
     "当前电脑未安装工作台，将下载缺少的组件后完成安装。",
     "当前系统不在支持范围，不会下载或安装组件", false, "系统不支持", false, kInstallNote},
    {"ReadyUnsupportedOutdated", Screen::Ready, test::kOutdated, false, false, nullptr,
     Component::Workbench, "准备更新", "发现可更新的工作台",
     "更新助手会等待旧工作台正常退出，并自动完成更新。", "当前系统不在支持范围，不会下载或安装组件",
     false, "系统不支持", false, kUpdateNote},
    {"DownloadingInstall", Screen::Downloading, test::kNotInstalled, true, false, nullptr,
     Component::Workbench, "正在安装", "正在下载缺失组件", "下载完成后会先校验文件，再开始安装。",
     "正在下载：VelmoQen工作台 v2.3.4", true, "正在下载", false, kInstallNote},
    {"DownloadingUpdateShowsTheMessage", Screen::Downloading, test::kOutdated, true, true,
     "正在下载 VelmoQen工作台 v2.3.4 · 50% · 61.7 MB", Component::Workbench, "正在更新",
     "正在下载缺失组件", "下载完成后会先校验文件，再开始安装。",
     "正在下载 VelmoQen工作台 v2.3.4 · 50% · 61.7 MB", true, "正在下载", false, kUpdateNote},
    {"InstallingRuntime", Screen::InstallInProgress, test::kNotInstalled, true, false,
     "正在安装 WebView2", Component::WebView2Runtime, "正在安装", "正在安装当前组件",
     "安装期间请勿关闭程序或断开电源。",
     "正在安装 WebView2 Evergreen 运行环境 · 已用时 01分15秒 · 请勿关闭或断电", true, "正在安装",
     false, kInstallNote},
    {"InstallingUpdate", Screen::InstallInProgress, test::kOutdated, true, true, "正在安装",
     Component::Workbench, "正在更新", "正在安装当前组件", "安装期间请勿关闭程序或断开电源。",
     "正在更新 VelmoQen工作台 v2.3.4 · 已用时 01分15秒 · 请勿关闭或断电", true, "正在安装", false,
     kUpdateNote},
    {"FinishedInstall", Screen::Finished, test::kCurrent, true, false, "全部缺失组件已经安装完成。",
     Component::Workbench, "准备安装", "安装完成",
     "所需组件已经安装完成，可以开始使用VelmoQen工作台。", "全部缺失组件已经安装完成", false,
     "打开程序", true, kInstallNote},
    {"FinishedUpdateHeaderFollowsTheRating", Screen::Finished, test::kOutdated, true, true, nullptr,
     Component::Workbench, "准备更新", "更新完成", "VelmoQen工作台已经更新完成，可以重新打开程序。",
     "VelmoQen工作台已经更新完成", false, "打开程序", true, kUpdateNote},
    {"FailedWithMessage", Screen::Failed, test::kNotInstalled, true, false,
     "连接正式更新服务失败：x", Component::Workbench, "操作未完成", "操作未完成",
     "已停止当前流程，没有通过校验的文件不会执行。", "连接正式更新服务失败：x", false, "操作失败",
     false, kFailedNote},
    {"FailedWithoutMessage", Screen::Failed, test::kOutdated, true, true, nullptr,
     Component::Workbench, "操作未完成", "操作未完成",
     "已停止当前流程，没有通过校验的文件不会执行。", "安装失败，请重新检测后再试。", false,
     "操作失败", false, kFailedNote},
    {"WaitingForExit", Screen::WaitingForExit, test::kOutdated, true, true, nullptr,
     Component::Workbench, "等待关闭程序", "正在等待旧工作台退出",
     "请在工作台中完成保存并正常关闭；检测到退出后助手会自动继续更新。",
     "正在等待旧工作台正常退出；退出后将自动继续更新。", false, "等待退出", false, kWaitingNote},
    {"WaitingForExitAfterExitSeen", Screen::WaitingForExit, test::kOutdated, true, true, "自定义",
     Component::Workbench, "等待关闭程序", "正在等待旧工作台退出",
     "请在工作台中完成保存并正常关闭；检测到退出后助手会自动继续更新。", "自定义", false,
     "等待退出", false, kWaitingNote},
};

// The fixture is parameterized by one ScreenCase row. Each row's name member names its instance in
// the INSTANTIATE call below.
class ScreenTextsTest : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenTextsTest, TextsAndButtons) {
  const ScreenCase& c = GetParam();
  UiState state = test::checked_state(c.screen, c.ws, c.supported);
  state.is_update = c.is_update;
  state.current_component = c.current;
  // Progress is fixed at 40, which is where the 40% in the Checking rows' status lines comes from.
  // No other row's expected status shows it; the 50% in the download row comes from that row's
  // message.
  state.progress = 40;
  // A null message leaves state.message as checked_state set it. In the table, a set message
  // becomes the status line on the Downloading, Failed and WaitingForExit screens.
  // FailedWithoutMessage falls back to a fixed failure text instead.
  if (c.message != nullptr) {
    state.message = c.message;
  }
  // The release supplies the version 2.3.4 shown in the Downloading and Installing lines. The 75
  // elapsed seconds format as 01分15秒, since 75 = 1 × 60 + 15, with minutes and seconds zero-padded
  // to two digits.
  const TextInputs inputs{test::test_release(), 75};

  EXPECT_EQ(header_text(state), c.header);
  EXPECT_EQ(title_text(state), c.title);
  EXPECT_EQ(description_text(state), c.description);
  EXPECT_EQ(status_line(state, inputs), c.status);
  EXPECT_EQ(footnote(state), c.footnote);
  // The secondary button's label is the same on every screen; only whether it is enabled varies.
  EXPECT_EQ(secondary_label(state), "重新检测");
  // Busy rows disable both the secondary button and the close button, so the user cannot close the
  // window or recheck during a download or an install.
  EXPECT_EQ(secondary_enabled(state), !c.busy);
  EXPECT_EQ(close_enabled(state), !c.busy);
  EXPECT_EQ(primary_label(state), c.primary);
  EXPECT_EQ(primary_active(state), c.primary_active);
}

// The lambda turns each row's name into the test name, so a failure is reported as
// Table/ScreenTextsTest.TextsAndButtons/<row name>.
INSTANTIATE_TEST_SUITE_P(Table,
                         ScreenTextsTest,
                         testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The Ready status counts each absent component separately. With the workbench not installed and
// the runtime absent, it reports 2. A current workbench with the runtime absent still reports 1.
// Only a current workbench with the runtime present gives the up-to-date text.
TEST(ScreenTextsReadyTest, CountsEveryMissingComponent) {
  struct Case {
    bool webview2;
    InstalledStatus ws;
    const char* status;
  };
  const Case cases[] = {
      {false, test::kNotInstalled, "检测完成 · 发现 2 项需要安装"},
      {true, test::kNotInstalled, "检测完成 · 发现 1 项需要安装"},
      // Current, but the runtime went missing: still something to install.
      {false, test::kCurrent, "检测完成 · 发现 1 项需要安装"},
      {true, test::kCurrent, "检测完成 · 当前已经是目标版本"},
  };
  for (const Case& c : cases) {
    UiState state = test::checked_state(Screen::Ready, c.ws);
    // This overrides the runtime's presence in the report that checked_state built, so the count
    // varies independently of ws.
    state.report->present.set(Component::WebView2Runtime, c.webview2);
    // A default TextInputs is enough because the Ready line uses no release and no elapsed time.
    // The expected status is streamed so that a failure names its row.
    EXPECT_EQ(status_line(state, TextInputs{}), c.status) << c.status;
  }
}

// A reset report counts as unsupported even though checked_state was asked for a supported system.
// The status, the primary label and the inactive primary button all match the ReadyUnsupported
// row.
TEST(ScreenTextsReadyTest, WithoutReportTheSystemCountsAsUnsupported) {
  UiState state = test::checked_state(Screen::Ready, test::kNotInstalled);
  state.report.reset();
  EXPECT_EQ(status_line(state, TextInputs{}), "当前系统不在支持范围，不会下载或安装组件");
  EXPECT_EQ(primary_label(state), "系统不支持");
  EXPECT_FALSE(primary_active(state));
}

// Without a message, the Downloading status names the current component. The workbench line takes
// its version from the release, so with a default TextInputs a placeholder text follows the "v" in
// place of a number.
TEST(ScreenTextsTest, DownloadingWithoutMessageNamesTheCurrentComponent) {
  UiState state = test::checked_state(Screen::Downloading, test::kNotInstalled);
  state.current_component = Component::WebView2Runtime;
  EXPECT_EQ(status_line(state, TextInputs{}), "正在下载：WebView2 Evergreen 运行环境");
  state.current_component = Component::Workbench;
  EXPECT_EQ(status_line(state, TextInputs{}), "正在下载：VelmoQen工作台 v等待检测");
}

// 3600 s is one hour, so the elapsed part gains an hours field. The hours are not zero-padded,
// while minutes and seconds are, giving 1小时00分00秒 where 75 s gave 01分15秒.
TEST(ScreenTextsTest, InstallingShowsElapsedHours) {
  UiState state = test::checked_state(Screen::InstallInProgress, test::kNotInstalled);
  state.current_component = Component::Workbench;
  EXPECT_EQ(status_line(state, TextInputs{test::test_release(), 3600}),
            "正在安装 VelmoQen工作台 v2.3.4 · 已用时 1小时00分00秒 · 请勿关闭或断电");
}

TEST(ScreenTextsTest, LocationText) {
  UiState state;
  EXPECT_EQ(location_text(state), "尚未选择");
  // Once a directory is set, location_text returns the path exactly as stored, backslashes and
  // non-ASCII characters included.
  state.install_dir = InstallDir{"E:\\工具\\VelmoQen工作台", true};
  EXPECT_EQ(location_text(state), "E:\\工具\\VelmoQen工作台");
}

}  // namespace
}  // namespace velmo
