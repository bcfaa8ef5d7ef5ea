#ifndef VELMO_WINDOW_GDI_PAINTER_H_
#define VELMO_WINDOW_GDI_PAINTER_H_

#include <windows.h>

#include <functional>
#include <optional>

#include "images/dib_view.h"
#include "images/image_id.h"
#include "layout/draw_list.h"

namespace velmo {

// Where the painter gets decoded images; nothing when an image is not
// available, and its step is then skipped.
using ImageSource = std::function<std::optional<DibView>(ImageId)>;

// Executes the steps directly on `dc`, in order. Every pen, brush, font and
// region lives for one step only.
void draw_steps(HDC dc, const DrawList& list, const ImageSource& images);

// The width in pixels of `step`'s whole text in the font the painter draws it
// with (its face, size and weight): wider than the step's rectangle, the
// painter cuts it with an ellipsis. -1 when the font cannot be made.
int text_width(HDC dc, const TextStep& step);

// Draws into an off-screen bitmap of width x height compatible with
// `target`, then copies it to `target` at (0, 0) in one BitBlt, so the
// window never shows a half-drawn frame. False when the off-screen bitmap
// cannot be made (nothing is drawn then).
bool paint_double_buffered(HDC target,
                           int width,
                           int height,
                           const DrawList& list,
                           const ImageSource& images);

}  // namespace velmo

#endif  // VELMO_WINDOW_GDI_PAINTER_H_
