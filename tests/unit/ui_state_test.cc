/*
 * Tests apply_environment_check on a table of check results. Each case starts from a record rated
 * current, flagged as an update, and on the General component. It then checks that the report is
 * copied in, how the workbench rating changes, and which component becomes current.
 */
#include "screen/ui_state.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

struct ApplyCase {
  const char* name;
  bool webview2_present;
  std::optional<InstalledStatus> status;
  InstalledStatus expected_state;
  Component expected_component;
};

// The record starts as an earlier check left it: installed and current.
const ApplyCase kApplyCases[] = {
    {"RuntimeMissingComesFirst", false, InstalledStatus::kNotInstalled,
     InstalledStatus::kNotInstalled, Component::WebView2Runtime},
    {"RuntimePresentMovesOnToTheWorkbench", true, InstalledStatus::kNotInstalled,
     InstalledStatus::kNotInstalled, Component::Workbench},
    {"OutdatedMeansUpdate", true, InstalledStatus::kOutdated, InstalledStatus::kOutdated,
     Component::Workbench},
    {"Current", false, InstalledStatus::kCurrent, InstalledStatus::kCurrent,
     Component::WebView2Runtime},
    {"UnknownLocationKeepsTheEarlierRating", true, std::nullopt, InstalledStatus::kCurrent,
     Component::Workbench},
};

class ApplyEnvironmentCheckTest : public testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyEnvironmentCheckTest, WritesReportRatingAndComponent) {
  const ApplyCase& c = GetParam();
  UiState state;
  state.workbench_state = InstalledStatus::kCurrent;
  state.is_update = true;
  // General matches no expected value, so every case proves the component was written.
  state.current_component = Component::General;
  EnvironmentCheck check;
  check.report.os_label = "Windows 11 x64 · Build 22631";
  check.report.present.set(Component::WebView2Runtime, c.webview2_present);
  check.workbench_status = c.status;

  // The check's os_label must come through unchanged in the stored report.
  apply_environment_check(state, check);

  ASSERT_TRUE(state.report.has_value());
  EXPECT_EQ(state.report->os_label, "Windows 11 x64 · Build 22631");
  EXPECT_EQ(state.workbench_state, c.expected_state);
  // Only the start action decides whether the running action is an update:
  // a later check (a chosen directory, a re-check) leaves it alone.
  EXPECT_TRUE(state.is_update);
  EXPECT_EQ(state.current_component, c.expected_component);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ApplyEnvironmentCheckTest,
                         testing::ValuesIn(kApplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo
