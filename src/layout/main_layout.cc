/*
 * Builds one paint of the main window as a DrawList: each add_* helper appends its elements at
 * 96-DPI design coordinates through an ElementWriter tagged with a MainElement, in the enum's
 * painting order, and layout_main_window scales the finished list once for the target DPI. Hover
 * levels are eased with smoothstep and fed into per-button colour formulas, so a fade only changes
 * colours, never geometry. The sheen bitmap is the exception to design-size data: its pixels are
 * rendered at the target DPI, and only its position and clip are scaled with the rest. button_rect
 * and progress_span are exported so input and tests read the same geometry the paint uses.
 */
#include "layout/main_layout.h"

#include <algorithm>
#include <string>
#include <utility>

#include "layout/badge_intro.h"
#include "layout/colour_formula.h"
#include "layout/dpi_scale.h"

namespace velmo {

namespace {

// The fill runs 470..476 inside the 468..478 track, and 54 + 612 = 666 ends two pixels inside the
// track's right edge at 668.
constexpr int kProgressTop = 470;
constexpr int kProgressBottom = 476;
constexpr int kProgressLeft = 54;
constexpr int kProgressWidth = 612;
constexpr int kSweepPeriod = 730;
constexpr int kIconSize = 18;

constexpr Rgb kCardFill = rgb_hex(0x252526);
constexpr Rgb kCardBorder = rgb_hex(0x3C3C3C);
constexpr Rgb kBright = rgb_hex(0xF5F5F5);
constexpr Rgb kCardLabelColour = rgb_hex(0xE6E6E6);
constexpr Rgb kDisabledButtonFill = rgb_hex(0x28282A);

// Appends to one element of the list; keeps every call site short.
class ElementWriter {
 public:
  // Keeps a reference to `list`, so a writer must not outlive the list it appends to; most call
  // sites use a temporary.
  ElementWriter(DrawList& list, MainElement element)
      : list_(list), element_(static_cast<int>(element)) {}

  void fill(Rect rect, Rgb colour) { list_.fill(element_, rect, colour); }
  void box(Rect rect, Rgb fill, Rgb border, int corner) {
    list_.rounded_box(element_, rect, fill, border, corner);
  }
  void text(Rect rect, std::string utf8, int size, int weight, TextAlign align, Rgb colour) {
    list_.text(element_, TextStep{rect, std::move(utf8), size, weight, align, colour});
  }
  void image(ImageStep step) { list_.image(element_, step); }
  void bitmap(BitmapStep step) { list_.bitmap(element_, std::move(step)); }

 private:
  DrawList& list_;
  int element_;
};

struct ButtonColours {
  Rgb fill;
  Rgb border;
  Rgb label;
};

void add_background(DrawList& list) {
  ElementWriter(list, MainElement::kBackground)
      .fill({0, 0, kMainWidth, kMainHeight}, rgb_hex(0x1E1E1E));
}

// The title bar with the name badge; the badge glows during the intro.
void add_title_bar(DrawList& list, const MainView& view, int dpi) {
  // The title bar uses the same grey as the close button's idle fill, so that button shows only as
  // its label until hovered.
  ElementWriter(list, MainElement::kTitleBar).fill(kTitleBarRect, rgb_hex(0x3C3C3C));

  const BadgeColours badge = badge_colours(view.intro_tick);
  ElementWriter(list, MainElement::kNameBadge).box({290, 5, 430, 29}, badge.fill, badge.border, 6);
  if (sheen_visible(view.intro_tick)) {
    // Rendered at the size it is drawn; the list's scaling moves it only.
    const Rect sheen = sheen_rect(dpi);
    ElementWriter(list, MainElement::kBadgeSheen)
        .bitmap(BitmapStep{kSheenLeft, kSheenTop, sheen.width(), sheen.height(),
                           sheen_pixels(view.intro_tick, badge.fill, dpi), kSheenClip,
                           kSheenClipCorner});
  }
  ElementWriter(list, MainElement::kBadgeText)
      .text({298, 5, 422, 29}, "VelmoQen工作台", 12, 700, TextAlign::kCentre, rgb_hex(0xFFFFFF));
}

// The close button reddens on hover, but stays grey while a worker runs.
void add_close_button(DrawList& list, const MainView& view, const HoverLevels& hover) {
  ElementWriter close(list, MainElement::kCloseButton);
  Rgb fill = rgb_hex(0x3C3C3C);
  Rgb label = rgb_hex(0x828282);
  // With hovering off the fixed greys apply whatever the level. Enabled, e = 0 gives fill (60, 60,
  // 60) and label 215; e = 1 gives fill (178, 45, 40) and label 255.
  if (view.close_enabled) {
    const double e = eased_level(hover[Button::kClose]);
    fill = colour_from(60 + 118 * e, 60 - 15 * e, 60 - 20 * e);
    label = grey(215 + 40 * e);
  }
  close.fill(kCloseButtonRect, fill);
  close.text(kCloseButtonRect, "×", 17, 400, TextAlign::kCentre, label);
}

void add_header(DrawList& list, const MainView& view) {
  ElementWriter strip(list, MainElement::kHeaderStrip);
  strip.fill({0, 34, 720, 76}, rgb_hex(0x252526));
  strip.fill({0, 75, 720, 76}, rgb_hex(0x333333));

  ElementWriter(list, MainElement::kHeaderText)
      .text({28, 34, 250, 76}, view.header_text, 13, 600, TextAlign::kLeft, kBright);

  ElementWriter chip(list, MainElement::kVersionChip);
  const Rect chip_rect{566, 44, 692, 66};
  chip.box(chip_rect, rgb_hex(0x2D2D30), rgb_hex(0x4B4B4E), 3);
  chip.text(chip_rect, view.version_chip, 11, 500, TextAlign::kCentre, rgb_hex(0xF2F2F2));

  ElementWriter(list, MainElement::kTitle)
      .text({30, 92, 690, 123}, view.title, 18, 650, TextAlign::kLeft, kBright);
  ElementWriter(list, MainElement::kDescription)
      .text({30, 123, 690, 148}, view.description, 12, 400, TextAlign::kLeft, rgb_hex(0xAAAAAA));
}

// At e = 0 the enabled fill is (45, 45, 48); at e = 1 it is (52, 58, 64), with the border
// brightening towards blue.
ButtonColours choose_directory_colours(bool enabled, double e) {
  if (!enabled) {
    return {kDisabledButtonFill, rgb_hex(0x37373A), rgb_hex(0x919194)};
  }
  return {colour_from(45 + 7 * e, 45 + 13 * e, 48 + 16 * e),
          colour_from(76 + 2 * e, 76 + 50 * e, 80 + 75 * e), grey(230 + 20 * e)};
}

// The path box lights up with the button beside it: the two read as one.
void add_location_card(DrawList& list, const MainView& view, const HoverLevels& hover) {
  ElementWriter(list, MainElement::kLocationCard)
      .box({30, 154, 690, 204}, kCardFill, kCardBorder, 4);
  ElementWriter(list, MainElement::kLocationLabel)
      .text({52, 163, 140, 195}, "安装位置", 12, 600, TextAlign::kLeft, kCardLabelColour);

  const double e1 = eased_level(hover[Button::kChooseDirectory]);
  // Since eased levels stay within 0..1, k peaks at 0.65: a fully hovered button gives the path
  // box border (62, 78, 90) after rounding, and a disabled button keeps it at (55, 55, 57).
  const double k = view.choose_directory_enabled ? std::min(1.0, 0.65 * e1) : 0.0;
  ElementWriter(list, MainElement::kPathBox)
      .box({142, 163, 566, 195}, rgb_hex(0x1E1E1E),
           colour_from(55 + 11 * k, 55 + 36 * k, 57 + 50 * k), 3);
  ElementWriter(list, MainElement::kPathText)
      .text({154, 163, 554, 195}, view.location_text, 12, 400, TextAlign::kLeft, rgb_hex(0xD2D2D2));

  const ButtonColours colours = choose_directory_colours(view.choose_directory_enabled, e1);
  ElementWriter button(list, MainElement::kChooseDirectoryButton);
  button.box(kChooseDirectoryRect, colours.fill, colours.border, 3);
  button.text(kChooseDirectoryRect, "选择目录", 11, 600, TextAlign::kCentre, colours.label);
}

// The 18-pixel icon sits 9 pixels down a 36-pixel row, centred. Rows start 34 apart, so each row's
// text rectangles reach 2 pixels into the next row.
void add_component_row(ElementWriter& rows, const ComponentRow& row, int top) {
  rows.image(ImageStep{status_icon_image(row.icon), 58, top + 9, kIconSize, kIconSize, kIconSize,
                       kIconSize, false});
  rows.text({94, top, 275, top + 36}, row.label, 14, 500, TextAlign::kLeft, rgb_hex(0xDCDCDC));
  rows.text({278, top, 658, top + 36}, row.status, 13, 400, TextAlign::kLeft, row.colour);
}

void add_components_card(DrawList& list, const MainView& view) {
  ElementWriter(list, MainElement::kComponentsCard)
      .box({30, 212, 690, 496}, kCardFill, kCardBorder, 4);
  ElementWriter(list, MainElement::kCardLabel)
      .text({52, 222, 220, 250}, "组件检测", 12, 600, TextAlign::kLeft, kCardLabelColour);
  ElementWriter(list, MainElement::kSeparator).fill({52, 253, 668, 254}, rgb_hex(0x373739));

  ElementWriter rows(list, MainElement::kComponentRows);
  // Row i starts at 258 + 34 * i; the sixth row starts at 428 and its text ends at 464, above the
  // progress track at 468.
  for (size_t i = 0; i < view.rows.size(); ++i) {
    add_component_row(rows, view.rows[i], component_row_top(static_cast<int>(i)));
  }
}

void add_progress(DrawList& list, const MainView& view) {
  constexpr Rgb kTrack = rgb_hex(0x333333);
  constexpr Rgb kFill = rgb_hex(0x007ACC);
  ElementWriter(list, MainElement::kProgressTrack).box({52, 468, 668, 478}, kTrack, kTrack, 3);

  const ProgressSpan span = progress_span(view);
  // An empty span adds no step, so kProgressFill may have none at all.
  if (span.right <= span.left) {
    return;
  }
  ElementWriter(list, MainElement::kProgressFill)
      .box({span.left, kProgressTop, span.right, kProgressBottom}, kFill, kFill, 2);
}

ButtonColours secondary_colours(bool enabled, double e) {
  if (!enabled) {
    return {kDisabledButtonFill, rgb_hex(0x363639), rgb_hex(0x8C8C8F)};
  }
  return {colour_from(45 + 7 * e, 45 + 12 * e, 48 + 14 * e),
          colour_from(62 + 18 * e, 62 + 56 * e, 64 + 77 * e), grey(225 + 25 * e)};
}

// Inactive, the colours are fixed and hover has no effect; active, the label stays white while
// fill and border brighten with e.
ButtonColours primary_colours(bool active, double e) {
  if (!active) {
    return {rgb_hex(0x244359), rgb_hex(0x2F546C), rgb_hex(0x91AABD)};
  }
  return {colour_from(14 + 4 * e, 99 + 18 * e, 156 + 22 * e),
          colour_from(17 + 40 * e, 119 + 32 * e, 187 + 20 * e), rgb_hex(0xFFFFFF)};
}

void add_button(DrawList& list,
                MainElement element,
                Rect rect,
                const ButtonColours& colours,
                const std::string& label,
                int weight) {
  ElementWriter button(list, element);
  button.box(rect, colours.fill, colours.border, 3);
  button.text(rect, label, 12, weight, TextAlign::kCentre, colours.label);
}

void add_bottom(DrawList& list, const MainView& view, const HoverLevels& hover) {
  ElementWriter(list, MainElement::kStatusLine)
      .text({30, 504, 455, 530}, view.status_line, 12, 400, TextAlign::kLeft, rgb_hex(0xE0E0E0));

  const double e2 = eased_level(hover[Button::kSecondary]);
  add_button(list, MainElement::kSecondaryButton, kSecondaryButtonRect,
             secondary_colours(view.secondary_enabled, e2), view.secondary_label, 600);
  const double e3 = eased_level(hover[Button::kPrimary]);
  add_button(list, MainElement::kPrimaryButton, kPrimaryButtonRect,
             primary_colours(view.primary_active, e3), view.primary_label, 700);

  ElementWriter(list, MainElement::kFootnote)
      .text({30, 588, 690, 614}, view.footnote, 11, 400, TextAlign::kLeft, rgb_hex(0x969696));
}

// A ring of four bars inside the button's edges, over its fill and label
// border alike, so it shows on every button in every state.
void add_focus_ring(DrawList& list, const MainView& view) {
  if (!view.focus_ring) {
    return;
  }
  // For the primary button (578, 536, 690, 572) the ring's outer edge is (581, 539, 687, 569). The
  // side bars span only between the top and bottom bars, so no pixel is painted twice.
  const Rect r = button_rect(*view.focus_ring);
  const int left = r.left + kFocusRingInset;
  const int top = r.top + kFocusRingInset;
  const int right = r.right - kFocusRingInset;
  const int bottom = r.bottom - kFocusRingInset;
  const int w = kFocusRingWidth;
  ElementWriter ring(list, MainElement::kFocusRing);
  ring.fill({left, top, right, top + w}, view.focus_ring_colour);
  ring.fill({left, bottom - w, right, bottom}, view.focus_ring_colour);
  ring.fill({left, top + w, left + w, bottom - w}, view.focus_ring_colour);
  ring.fill({right - w, top + w, right, bottom - w}, view.focus_ring_colour);
}

}  // namespace

Rect button_rect(Button button) {
  switch (button) {
    case Button::kClose:
      return kCloseButtonRect;
    case Button::kChooseDirectory:
      return kChooseDirectoryRect;
    case Button::kSecondary:
      return kSecondaryButtonRect;
    case Button::kPrimary:
      return kPrimaryButtonRect;
  }
  // Reached only for a value outside the four enumerators.
  return kPrimaryButtonRect;
}

// Installing has no measurable progress, so a short segment sweeps along the
// track instead; it enters and leaves the track's ends smoothly.
ProgressSpan progress_span(const MainView& view) {
  if (view.installing) {
    // With s in 0..729: below 118 the left end holds at 54 and the segment grows (s = 100 gives
    // 54..154); from 118 to 612 it is 118 wide and slides (s = 300 gives 236..354); past 612 the
    // right end holds at 666 and it shrinks, down to 665..666 at s = 729.
    const int s = static_cast<int>(view.install_sweep % kSweepPeriod);
    return {std::max(s, 118) - 64, std::min(s, kProgressWidth) + kProgressLeft};
  }
  // Zero or negative progress draws nothing; above 100 is clamped. The integer division floors: 50
  // gives 54..360, 33 gives 54..255.
  if (view.progress <= 0) {
    return {};
  }
  const int percent = std::min<int>(view.progress, 100);
  return {kProgressLeft, kProgressLeft + percent * kProgressWidth / 100};
}

// The calls follow the MainElement painting order; the focus ring comes last so it lies over every
// button state.
DrawList layout_main_window(const MainView& view, const HoverLevels& hover, int dpi) {
  DrawList list;
  add_background(list);
  add_title_bar(list, view, dpi);
  add_close_button(list, view, hover);
  add_header(list, view);
  add_location_card(list, view, hover);
  add_components_card(list, view);
  add_progress(list, view);
  add_bottom(list, view, hover);
  add_focus_ring(list, view);
  // Scaling happens once, here, so drawing and the hit rectangles from button_rect scale by the
  // same edge-rounding rule.
  return scale_draw_list(std::move(list), dpi);
}

}  // namespace velmo
