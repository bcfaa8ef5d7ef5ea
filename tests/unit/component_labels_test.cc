/*
 * Checks the helpers that turn a component and a TextInputs value into display strings: the
 * component label, the target-version chip, the download size and the elapsed time. It also checks
 * how text_inputs builds those inputs from a UiState and UiServices. Each table test feeds fixed
 * cases through one helper and compares the exact string. A TextInputs either carries the test
 * release or is default, and the default stands for a policy that was not accepted.
 */
#include "screen/component_labels.h"

#include <gtest/gtest.h>

#include <chrono>

#include "fake_ui_services.h"
#include "screen/text_inputs.h"
#include "ui_test_state.h"

namespace velmo {
namespace {

// Inputs as after an accepted policy: the test release, whose version the cases expect as 2.3.4,
// with zero elapsed seconds.
TextInputs with_release() {
  return TextInputs{test::test_release(), 0};
}

TEST(ComponentLabelsTest, DisplayLabels) {
  struct Case {
    Component component;
    const char* label;
  };
  const Case cases[] = {
      {Component::General, "安装组件"},
      {Component::WebView2Runtime, "WebView2 Evergreen 运行环境"},
      {Component::Workbench, "VelmoQen工作台 v2.3.4"},
      // A value from outside the list is named like General.
      {static_cast<Component>(9), "安装组件"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(component_display_label(c.component, with_release()), c.label)
        << static_cast<int>(c.component);
  }
}

TEST(ComponentLabelsTest, WithoutPolicyTheVersionWaitsForTheCheck) {
  // A default TextInputs has no release, so the label and the chip keep their prefix and show the
  // waiting text where the version number would go.
  const TextInputs none;
  EXPECT_EQ(component_display_label(Component::Workbench, none), "VelmoQen工作台 v等待检测");
  EXPECT_EQ(version_chip_text(none), "目标版本  v等待检测");
  EXPECT_EQ(version_chip_text(with_release()), "目标版本  v2.3.4");
}

TEST(ComponentLabelsTest, DownloadSizes) {
  struct Case {
    Component component;
    std::optional<uint64_t> installer_bytes;
    const char* text;
  };
  // The workbench size comes from the release's installer_bytes, while the runtime's size is fixed
  // whatever bytes are given. The text is decimal megabytes with one decimal, so 1,049,999 bytes
  // is 1.049999 MB, which prints as 1.0, and 123,456,789 bytes prints as 123.5.
  const Case cases[] = {
      {Component::WebView2Runtime, std::nullopt, "1.7 MB"},
      {Component::WebView2Runtime, 5, "1.7 MB"},
      {Component::Workbench, 123'456'789, "123.5 MB"},
      {Component::Workbench, 0, "0.0 MB"},
      {Component::Workbench, 1'049'999, "1.0 MB"},
      {Component::Workbench, std::nullopt, "等待服务器"},
  };
  for (const Case& c : cases) {
    // A default TextInputs has no release, which is how the nullopt cases reach the waiting text.
    TextInputs inputs;
    if (c.installer_bytes) {
      inputs.release = test::test_release();
      inputs.release->installer_bytes = *c.installer_bytes;
    }
    EXPECT_EQ(download_size_text(c.component, inputs), c.text) << c.text;
  }
}

TEST(ComponentLabelsTest, ElapsedTime) {
  struct Case {
    uint64_t seconds;
    const char* text;
  };
  // Under one hour the text is two-digit minutes and seconds. From 3600 seconds an unpadded hours
  // part is added, so 3661 becomes 1 hour, 01 minutes, 01 seconds.
  const Case cases[] = {
      {0, "00分00秒"},           {59, "00分59秒"},        {60, "01分00秒"},
      {3599, "59分59秒"},        {3600, "1小时00分00秒"}, {3661, "1小时01分01秒"},
      {36000, "10小时00分00秒"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elapsed_text(c.seconds), c.text) << c.seconds;
  }
}

TEST(TextInputsTest, ElapsedSecondsSinceTheInstallStartTime) {
  using namespace std::chrono_literals;
  test::FakeUiServices fake;
  const UiServices services = fake.services();
  const UiState state;
  EXPECT_EQ(text_inputs(state, services).elapsed_seconds, 0u);

  // A start 61.9 s before the fake clock's now is truncated to 61 whole seconds, not rounded to
  // 62.
  install_start_time().set(fake.now - 61'900ms);
  EXPECT_EQ(text_inputs(state, services).elapsed_seconds, 61u);

  // A start after "now" never shows a huge time.
  install_start_time().set(fake.now + 5s);
  EXPECT_EQ(text_inputs(state, services).elapsed_seconds, 0u);
}

TEST(TextInputsTest, ReleaseOnlyWhenThePolicyWasAccepted) {
  test::FakeUiServices fake;
  UiState state;
  // text_inputs passes on a release only when the state holds one, and a default UiState holds
  // none.
  EXPECT_FALSE(text_inputs(state, fake.services()).release.has_value());
  state.release = test::test_release();
  EXPECT_EQ(text_inputs(state, fake.services()).release, test::test_release());
}

}  // namespace
}  // namespace velmo
