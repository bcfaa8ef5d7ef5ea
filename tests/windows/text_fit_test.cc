// The texts of both windows measured in the painter's own font at each
// DPI: scaling must not cut a text with an ellipsis that fits at 100 %, and
// the fixed labels fit at every scale.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "../unit/ui_test_state.h"
#include "layout/main_layout.h"
#include "layout/startup_layout.h"
#include "platform/win/handles.h"
#include "screen/main_view_builder.h"
#include "window/gdi_painter.h"

namespace velmo {
namespace {

struct NamedList {
  std::string name;
  DrawList list;
  bool main_window = true;  // its steps carry MainElement numbers
};

// The main window on every screen and workbench rating, and the startup
// window launching and failed, each laid out at `dpi`.
std::vector<NamedList> every_screen(int dpi) {
  std::vector<NamedList> lists;
  const Screen screens[] = {Screen::Checking,          Screen::Ready,    Screen::Downloading,
                            Screen::InstallInProgress, Screen::Finished, Screen::Failed,
                            Screen::WaitingForExit};
  for (const Screen screen : screens) {
    for (const InstalledStatus rating : {test::kNotInstalled, test::kOutdated, test::kCurrent}) {
      const UiState state = test::checked_state(screen, rating);
      const MainView view = build_main_view(state, TextInputs{test::test_release(), 75});
      lists.push_back({"screen " + std::to_string(static_cast<int>(screen)) + " rating " +
                           std::to_string(static_cast<int>(rating)),
                       layout_main_window(view, HoverLevels{}, dpi)});
    }
  }
  for (const uint32_t tick : {0u, 60u}) {
    lists.push_back({"startup tick " + std::to_string(tick),
                     layout_startup_window(StartupView{false, std::nullopt, tick}, dpi), false});
  }
  lists.push_back({"startup failed",
                   layout_startup_window(StartupView{true, "启动VelmoQen工作台失败。", 0}, dpi),
                   false});
  return lists;
}

// Labels that name things rather than carry a message: each must fit.
bool is_fixed_label(int element) {
  switch (static_cast<MainElement>(element)) {
    case MainElement::kBadgeText:
    case MainElement::kHeaderText:
    case MainElement::kVersionChip:
    case MainElement::kLocationLabel:
    case MainElement::kChooseDirectoryButton:
    case MainElement::kCardLabel:
    case MainElement::kSecondaryButton:
    case MainElement::kPrimaryButton:
      return true;
    default:
      return false;
  }
}

class TextFitTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { ASSERT_TRUE(dc_); }

  int width_of(const TextStep& step) const { return text_width(dc_.get(), step); }

  UniqueMemoryDc dc_{::CreateCompatibleDC(nullptr)};
};

TEST_P(TextFitTest, ScalingCutsNoTextThatFitsAt100Percent) {
  const int dpi = GetParam();
  const std::vector<NamedList> design = every_screen(kDesignDpi);
  const std::vector<NamedList> scaled = every_screen(dpi);
  ASSERT_EQ(design.size(), scaled.size());
  int fixed_labels = 0;
  for (size_t n = 0; n < design.size(); ++n) {
    ASSERT_EQ(design[n].list.ops.size(), scaled[n].list.ops.size()) << design[n].name;
    for (size_t i = 0; i < design[n].list.ops.size(); ++i) {
      const auto* at_96 = std::get_if<TextStep>(&design[n].list.ops[i].shape);
      if (at_96 == nullptr || at_96->utf8.empty()) {
        continue;
      }
      const auto& at_dpi = std::get<TextStep>(scaled[n].list.ops[i].shape);
      const int width_96 = width_of(*at_96);
      const int width_dpi = width_of(at_dpi);
      ASSERT_GT(width_96, 0) << at_96->utf8;
      const bool fixed = design[n].main_window && is_fixed_label(design[n].list.ops[i].element);
      if (fixed) {
        ++fixed_labels;
        EXPECT_LE(width_96, at_96->rect.width()) << design[n].name << ": " << at_96->utf8;
      }
      if (width_96 <= at_96->rect.width()) {
        EXPECT_LE(width_dpi, at_dpi.rect.width())
            << design[n].name << ": \"" << at_96->utf8 << "\" is " << width_dpi
            << " pixels wide in a box of " << at_dpi.rect.width() << " at " << dpi << " DPI";
      }
    }
  }
  EXPECT_GT(fixed_labels, 0);
}

// The font grows with the DPI: a text measured at 192 DPI is about twice
// as wide as at 96, so the checks above measure real scaled fonts.
TEST_P(TextFitTest, FontSizeFollowsTheDpi) {
  const int dpi = GetParam();
  const TextStep design{{0, 0, 600, 40}, "开始安装 VelmoQen工作台", 14, 400, TextAlign::kLeft, {}};
  TextStep scaled = design;
  scaled.size = scale_to_dpi(design.size, dpi);
  const double ratio = static_cast<double>(width_of(scaled)) / width_of(design);
  EXPECT_NEAR(ratio, static_cast<double>(dpi) / kDesignDpi, 0.12);
}

INSTANTIATE_TEST_SUITE_P(Dpis, TextFitTest, testing::Values(120, 144, 192));

}  // namespace
}  // namespace velmo
