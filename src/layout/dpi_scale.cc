#include "layout/dpi_scale.h"

#include <optional>
#include <utility>
#include <variant>

namespace velmo {

namespace {

// Visits one drawing step and scales it in place.
struct StepScaler {
  int dpi;

  void operator()(FillStep& step) const { step.rect = scale_rect(step.rect, dpi); }

  void operator()(RoundedBoxStep& step) const {
    step.rect = scale_rect(step.rect, dpi);
    step.corner = scale_to_dpi(step.corner, dpi);
  }

  void operator()(TextStep& step) const {
    step.rect = scale_rect(step.rect, dpi);
    step.size = scale_to_dpi(step.size, dpi);
  }

  void operator()(ImageStep& step) const {
    const Rect dest =
        scale_rect({step.x, step.y, step.x + step.dest_width, step.y + step.dest_height}, dpi);
    step.x = dest.left;
    step.y = dest.top;
    step.dest_width = dest.width();
    step.dest_height = dest.height();
    // Scaled up, an image is drawn down from its double-size source where
    // one is carried: never blown up from the small one.
    const std::optional<ImageId> sharper = double_size_source(step.image);
    if (sharper && (step.dest_width > step.source_width || step.dest_height > step.source_height)) {
      step.image = *sharper;
      step.source_width *= 2;
      step.source_height *= 2;
    }
    step.smooth_scaling = step.smooth_scaling || step.dest_width != step.source_width ||
                          step.dest_height != step.source_height;
  }

  void operator()(BitmapStep& step) const {
    step.x = scale_to_dpi(step.x, dpi);
    step.y = scale_to_dpi(step.y, dpi);
    step.clip = scale_rect(step.clip, dpi);
    step.clip_corner = scale_to_dpi(step.clip_corner, dpi);
  }
};

}  // namespace

DrawList scale_draw_list(DrawList list, int dpi) {
  for (DrawOp& op : list.ops) {
    std::visit(StepScaler{dpi}, op.shape);
  }
  return list;
}

}  // namespace velmo
