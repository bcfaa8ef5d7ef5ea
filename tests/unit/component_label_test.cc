/*
 * Table test of component_short_label, which maps raw component numbers to short labels. The rows
 * show that 0, 6 and 0xFFFFFFFF give the generic label, and that the WebView2 row ignores its
 * version. Component 5 appends the given version, or a waiting text when no version is given.
 */
#include "app/component_label.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velmo {
namespace {

struct LabelCase {
  // Held as a plain integer and cast, so values outside the named components can be passed.
  uint32_t component;
  std::optional<std::string> version;
  std::string label;
};

class ComponentShortLabelTest : public testing::TestWithParam<LabelCase> {};

TEST_P(ComponentShortLabelTest, Labels) {
  // Each row casts the integer to Component and compares the label exactly.
  EXPECT_EQ(component_short_label(static_cast<Component>(GetParam().component), GetParam().version),
            GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(Table,
                         ComponentShortLabelTest,
                         testing::Values(LabelCase{0, std::nullopt, "安装组件"},
                                         LabelCase{1, std::nullopt, "Service Pack 1"},
                                         LabelCase{2, std::nullopt, "KB4490628"},
                                         LabelCase{3, std::nullopt, "KB4474419"},
                                         LabelCase{4, "1.2.3", "WebView2 运行环境"},
                                         LabelCase{5, "1.10.0", "VelmoQen工作台 v1.10.0"},
                                         LabelCase{5, std::nullopt, "VelmoQen工作台 v等待检测"},
                                         LabelCase{6, std::nullopt, "安装组件"},
                                         LabelCase{0xFFFFFFFF, "1.0.0", "安装组件"}));

}  // namespace
}  // namespace velmo
