/*
 * Maps each ImageId to its decoded image and lends its pixels as a DibView. The span borrows the
 * buffer kept by the once-cells in embedded_images, so the view lives as long as the process.
 */
#include "images/embedded_image_view.h"

#include "images/decoded_image.h"
#include "images/embedded_images.h"

namespace velmo {

namespace {

const DecodedImage& decoded(ImageId image) {
  switch (image) {
    case ImageId::kIconOk:
      return status_icon(IconState::kOk);
    case ImageId::kIconPending:
      return status_icon(IconState::kPending);
    case ImageId::kIconMissing:
      return status_icon(IconState::kMissing);
    case ImageId::kStartupEmblem:
      return startup_emblem();
    case ImageId::kIconOk2x:
      return status_icon_2x(IconState::kOk);
    case ImageId::kIconPending2x:
      return status_icon_2x(IconState::kPending);
    case ImageId::kIconMissing2x:
      return status_icon_2x(IconState::kMissing);
  }
  // Reached only for a value outside the enumerators, which falls back to the 1x missing icon.
  return status_icon(IconState::kMissing);
}

}  // namespace

DibView embedded_image_view(ImageId image) {
  const DecodedImage& source = decoded(image);
  return DibView{static_cast<int>(source.width), static_cast<int>(source.height), source.pixels};
}

}  // namespace velmo
