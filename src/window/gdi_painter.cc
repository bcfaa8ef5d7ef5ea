/*
 * Renders a DrawList with GDI. paint_double_buffered draws every step into an off-screen bitmap
 * that matches the target, then copies the whole frame to the target in one BitBlt, so a
 * half-drawn frame is never shown. draw_steps visits each op's shape with StepPainter, which sends
 * each kind of step to its own draw function. Each brush, pen, font and clip region is created for
 * one step and deleted when that step ends. text_width measures a text step with the same font its
 * drawing would use.
 */
#include "window/gdi_painter.h"

#include <string>
#include <variant>

#include "platform/win/handles.h"
#include "platform/win/wide.h"

namespace velmo {

namespace {

constexpr wchar_t kFontFace[] = L"Microsoft YaHei UI";

COLORREF colour_ref(Rgb colour) {
  return RGB(colour.r, colour.g, colour.b);
}

RECT win_rect(const Rect& rect) {
  return RECT{rect.left, rect.top, rect.right, rect.bottom};
}

UINT alignment_flag(TextAlign align) {
  switch (align) {
    case TextAlign::kLeft:
      return DT_LEFT;
    case TextAlign::kCentre:
      return DT_CENTER;
    case TextAlign::kRight:
      return DT_RIGHT;
  }
  // Reached only for a value outside the enum's three names; such text is aligned left.
  return DT_LEFT;
}

// The header that tells GDI the layout of a DibView: 32-bit, top-down.
BITMAPINFO top_down_info(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so the first row of pixels is the top of the image.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

void draw_fill(HDC dc, const FillStep& step) {
  UniqueBrush brush(::CreateSolidBrush(colour_ref(step.colour)));
  // A brush that cannot be created skips the fill, rather than drawing with whatever brush is
  // already selected.
  if (!brush) {
    return;
  }
  const RECT rect = win_rect(step.rect);
  ::FillRect(dc, &rect, brush.get());
}

void draw_rounded_box(HDC dc, const RoundedBoxStep& step) {
  UniqueBrush brush(::CreateSolidBrush(colour_ref(step.fill)));
  UniquePen pen(::CreatePen(PS_SOLID, 1, colour_ref(step.border)));
  if (!brush || !pen) {
    return;
  }
  // Destruction runs in reverse order of declaration, so both selections are undone before the pen
  // and brush are deleted.
  ScopedSelectObject select_brush(dc, brush.get());
  ScopedSelectObject select_pen(dc, pen.get());
  ::RoundRect(dc, step.rect.left, step.rect.top, step.rect.right, step.rect.bottom, step.corner,
              step.corner);
}

// The font of one text step: its pixel height and weight, created for the
// step and gone after it.
UniqueFont font_of(const TextStep& step) {
  // A negative height asks for a character height of step.size pixels; for example, size 14 gives
  // glyphs 14 px tall, without internal leading.
  return UniqueFont(::CreateFontW(-step.size, 0, 0, 0, step.weight, FALSE, FALSE, FALSE,
                                  DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFontFace));
}

void draw_text(HDC dc, const TextStep& step) {
  UniqueFont font = font_of(step);
  if (!font) {
    return;
  }
  ScopedSelectObject select_font(dc, font.get());
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, colour_ref(step.colour));
  std::wstring wide = to_wide(step.utf8);
  RECT rect = win_rect(step.rect);
  // The text is kept on one line and centred vertically in its rect; & shows as written, and text
  // wider than the rect ends in an ellipsis.
  const UINT flags =
      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | alignment_flag(step.align);
  ::DrawTextW(dc, wide.data(), static_cast<int>(wide.size()), &rect, flags);
}

void copy_pixels(HDC dc, int x, int y, int dest_width, int dest_height, const DibView& pixels) {
  const BITMAPINFO info = top_down_info(pixels.width, pixels.height);
  ::StretchDIBits(dc, x, y, dest_width, dest_height, 0, 0, pixels.width, pixels.height,
                  pixels.bgr0.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void draw_image(HDC dc, const ImageStep& step, const ImageSource& images) {
  const std::optional<DibView> pixels = images ? images(step.image) : std::nullopt;
  // An image that is missing, incomplete or not the size the step was laid out for is skipped, so
  // it is never stretched wrongly.
  if (!pixels || !pixels->complete() || pixels->width != step.source_width ||
      pixels->height != step.source_height) {
    return;
  }
  if (!step.smooth_scaling) {
    copy_pixels(dc, step.x, step.y, step.dest_width, step.dest_height, *pixels);
    return;
  }
  // HALFTONE changes the stretch mode and the brush origin; RestoreDC puts both back for the steps
  // that follow.
  const int saved = ::SaveDC(dc);
  ::SetStretchBltMode(dc, HALFTONE);
  ::SetBrushOrgEx(dc, 0, 0, nullptr);  // HALFTONE needs the brush origin reset
  copy_pixels(dc, step.x, step.y, step.dest_width, step.dest_height, *pixels);
  ::RestoreDC(dc, saved);
}

// The clip region is selected as a copy, so ours is deleted right away; the
// DC's own clip comes back with RestoreDC.
void draw_bitmap(HDC dc, const BitmapStep& step) {
  const DibView pixels{step.width, step.height, step.bgr0};
  if (!pixels.complete()) {
    return;
  }
  const int saved = ::SaveDC(dc);
  // Without a saved state the clip could not be undone, so the bitmap is skipped.
  if (saved == 0) {
    return;
  }
  {
    // The inner scope deletes the region before RestoreDC brings back the DC's own clip.
    UniqueRegion clip(::CreateRoundRectRgn(step.clip.left, step.clip.top, step.clip.right,
                                           step.clip.bottom, step.clip_corner, step.clip_corner));
    if (clip) {
      ::SelectClipRgn(dc, clip.get());
      copy_pixels(dc, step.x, step.y, step.width, step.height, pixels);
    }
  }
  ::RestoreDC(dc, saved);
}

class StepPainter {
 public:
  StepPainter(HDC dc, const ImageSource& images) : dc_(dc), images_(images) {}

  void operator()(const FillStep& step) const { draw_fill(dc_, step); }
  void operator()(const RoundedBoxStep& step) const { draw_rounded_box(dc_, step); }
  void operator()(const TextStep& step) const { draw_text(dc_, step); }
  void operator()(const ImageStep& step) const { draw_image(dc_, step, images_); }
  void operator()(const BitmapStep& step) const { draw_bitmap(dc_, step); }

 private:
  HDC dc_;
  const ImageSource& images_;
};

}  // namespace

int text_width(HDC dc, const TextStep& step) {
  UniqueFont font = font_of(step);
  if (!font) {
    // -1 tells the caller that no font could be made, so no width was measured.
    return -1;
  }
  ScopedSelectObject select_font(dc, font.get());
  std::wstring wide = to_wide(step.utf8);
  // With DT_CALCRECT, DrawTextW only widens rect to fit the text and draws nothing.
  RECT rect{0, 0, 0, 0};
  ::DrawTextW(dc, wide.data(), static_cast<int>(wide.size()), &rect,
              DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  return rect.right - rect.left;
}

void draw_steps(HDC dc, const DrawList& list, const ImageSource& images) {
  const StepPainter painter(dc, images);
  for (const DrawOp& op : list.ops) {
    std::visit(painter, op.shape);
  }
}

bool paint_double_buffered(HDC target,
                           int width,
                           int height,
                           const DrawList& list,
                           const ImageSource& images) {
  UniqueMemoryDc memory(::CreateCompatibleDC(target));
  // The bitmap matches target, not memory: a new memory DC holds only a 1×1 monochrome bitmap.
  UniqueBitmap bitmap(::CreateCompatibleBitmap(target, width, height));
  if (!memory || !bitmap) {
    return false;
  }
  ScopedSelectObject select_bitmap(memory.get(), bitmap.get());
  draw_steps(memory.get(), list, images);
  // Returns false when a GDI object cannot be made or the copy fails; the target is then left
  // untouched.
  return ::BitBlt(target, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY) != FALSE;
}

}  // namespace velmo
