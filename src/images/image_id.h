#ifndef VELMO_IMAGES_IMAGE_ID_H_
#define VELMO_IMAGES_IMAGE_ID_H_

#include <optional>

#include "images/icon_state.h"

namespace velmo {

// Which embedded image a drawing step shows. The layouts name the image; the
// painter asks its image source for the decoded pixels, so the layouts never
// wait for a decode and the painter never knows where images come from.
enum class ImageId {
  kIconOk,
  kIconPending,
  kIconMissing,
  kStartupEmblem,
  // The status icons drawn at twice the size, for displays scaled above
  // 100 %: sharper there than the 1x icons blown up.
  kIconOk2x,
  kIconPending2x,
  kIconMissing2x,
};

constexpr ImageId status_icon_image(IconState state) {
  switch (state) {
    case IconState::kOk:
      return ImageId::kIconOk;
    case IconState::kPending:
      return ImageId::kIconPending;
    case IconState::kMissing:
      return ImageId::kIconMissing;
  }
  return ImageId::kIconMissing;
}

// The source drawn at twice the size of `image`, where one is carried.
constexpr std::optional<ImageId> double_size_source(ImageId image) {
  switch (image) {
    case ImageId::kIconOk:
      return ImageId::kIconOk2x;
    case ImageId::kIconPending:
      return ImageId::kIconPending2x;
    case ImageId::kIconMissing:
      return ImageId::kIconMissing2x;
    case ImageId::kStartupEmblem:
    case ImageId::kIconOk2x:
    case ImageId::kIconPending2x:
    case ImageId::kIconMissing2x:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace velmo

#endif  // VELMO_IMAGES_IMAGE_ID_H_
