/*
 * Tests the embedded status icons, at 18 and 36 pixels with one per state, and the 512-pixel
 * startup emblem. The tests check the PNG signature, decoded sizes, and colours against the card
 * fill and the window grey. They also check that each accessor decodes once and returns the same
 * buffer on every call and from every thread. Decoded pixels are read as BGR0, four bytes per
 * pixel: blue, green, red, then a zero byte. The last test checks that embedded_image_view reaches
 * those same buffers through their ImageId.
 */
#include "images/embedded_images.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "images/embedded_image_view.h"
#include "images/embedded_png.h"
#include "layout/rgb.h"

namespace velmo {
namespace {

// The card's fill colour. The tests expect the icons to carry it already, because the painters
// copy them without blending.
constexpr Rgb kCardFill = rgb_hex(0x252526);

// foreground is the state's own ring colour. The tests also require that no other state's icon
// contains it.
struct IconCase {
  const char* name;
  IconState state;
  Rgb foreground;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const IconCase& c, std::ostream* out) {
  *out << c.name;
}

// Feeds the parameterised suite and also serves as the list of other states in the cross-colour
// checks.
const IconCase kIconCases[] = {
    {"Ok", IconState::kOk, rgb_hex(0x53D59C)},
    {"Pending", IconState::kPending, rgb_hex(0x40A9FF)},
    {"Missing", IconState::kMissing, rgb_hex(0xFF8C70)},
};

// Reads each pixel as BGR0: byte 0 is blue, 1 is green, 2 is red, and 3 must be zero for the pixel
// to count. The i + 4 <= size bound skips a trailing partial pixel.
size_t pixels_of_colour(const DecodedImage& image, Rgb colour) {
  size_t count = 0;
  for (size_t i = 0; i + 4 <= image.pixels.size(); i += 4) {
    count += image.pixels[i] == colour.b && image.pixels[i + 1] == colour.g &&
                     image.pixels[i + 2] == colour.r && image.pixels[i + 3] == 0
                 ? 1
                 : 0;
  }
  return count;
}

class StatusIconTest : public testing::TestWithParam<IconCase> {};

// The first eight bytes must match the PNG signature. The size must be strictly larger, so some
// data follows the signature.
TEST_P(StatusIconTest, CarriedAsPng) {
  const std::array<uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto png = status_icon_png(GetParam().state);
  ASSERT_GT(png.size(), signature.size());
  EXPECT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
}

// 18 × 18 pixels × 4 bytes gives 1296.
TEST_P(StatusIconTest, IsEighteenPixelsSquare) {
  const DecodedImage& icon = status_icon(GetParam().state);
  EXPECT_EQ(icon.width, 18u);
  EXPECT_EQ(icon.height, 18u);
  EXPECT_EQ(icon.pixels.size(), 1296u);
}

// The painters copy the icons without blending onto the card, so most of
// each icon is the card's fill, and its ring is drawn in the state's colour.
TEST_P(StatusIconTest, CardFillWithTheStateColour) {
  const DecodedImage& icon = status_icon(GetParam().state);
  // More than half the pixels means at least 163 of the 324, since 18 * 18 / 2 is 162 and the
  // check is strictly greater.
  EXPECT_GT(pixels_of_colour(icon, kCardFill), size_t{18 * 18 / 2});
  EXPECT_GT(pixels_of_colour(icon, GetParam().foreground), 0u);
  for (const IconCase& other : kIconCases) {
    if (other.state != GetParam().state) {
      EXPECT_EQ(pixels_of_colour(icon, other.foreground), 0u) << other.name;
    }
  }
}

// The same address and the same pixel pointer on repeated calls show the decoded image is kept and
// not rebuilt or copied.
TEST_P(StatusIconTest, DecodedOnce) {
  const DecodedImage* first = &status_icon(GetParam().state);
  const uint8_t* first_pixels = first->pixels.data();
  EXPECT_EQ(&status_icon(GetParam().state), first);
  EXPECT_EQ(status_icon(GetParam().state).pixels.data(), first_pixels);
}

// The double-size icons are the same drawings at 36 x 36: their own state's
// colours over the card's fill, and, averaged down 2 x 2, close to the
// 18-pixel icon of the same state.
TEST_P(StatusIconTest, DoubleSizeIsTheSameIconAtTwiceTheSize) {
  const DecodedImage& icon = status_icon(GetParam().state);
  const DecodedImage& large = status_icon_2x(GetParam().state);
  ASSERT_EQ(large.width, 36u);
  ASSERT_EQ(large.height, 36u);
  ASSERT_EQ(large.pixels.size(), 36u * 36u * 4u);
  EXPECT_GT(pixels_of_colour(large, kCardFill), size_t{36 * 36 / 2});
  EXPECT_GT(pixels_of_colour(large, GetParam().foreground), 0u);
  for (const IconCase& other : kIconCases) {
    if (other.state != GetParam().state) {
      EXPECT_EQ(pixels_of_colour(large, other.foreground), 0u) << other.name;
    }
  }
  // Each 18-pixel position (x, y) is compared with the average of the 2 × 2 block at columns
  // 2x..2x+1 and rows 2y..2y+1 of the large icon. Only channels 0..2 are used, so the zero byte is
  // skipped. sum / 4 truncates.
  long difference = 0;
  for (size_t y = 0; y < 18; ++y) {
    for (size_t x = 0; x < 18; ++x) {
      for (size_t channel = 0; channel < 3; ++channel) {
        int sum = 0;
        for (size_t dy = 0; dy < 2; ++dy) {
          for (size_t dx = 0; dx < 2; ++dx) {
            // Byte offset: row 2y + dy times 36 pixels, plus column 2x + dx, times 4 bytes, plus
            // the channel.
            sum += large.pixels[((2 * y + dy) * 36 + 2 * x + dx) * 4 + channel];
          }
        }
        difference += std::abs(sum / 4 - icon.pixels[(y * 18 + x) * 4 + channel]);
      }
    }
  }
  // The total is divided by the 972 compared values (18 * 18 * 3). The integer mean must be below
  // 12 per channel.
  EXPECT_LT(difference / (18 * 18 * 3), 12) << "mean difference per channel";
}

INSTANTIATE_TEST_SUITE_P(Icons,
                         StatusIconTest,
                         testing::ValuesIn(kIconCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three pairwise address checks cover all three states.
TEST(EmbeddedImagesTest, EachIconHasItsOwnBuffer) {
  EXPECT_NE(&status_icon(IconState::kOk), &status_icon(IconState::kPending));
  EXPECT_NE(&status_icon(IconState::kPending), &status_icon(IconState::kMissing));
  EXPECT_NE(&status_icon(IconState::kOk), &status_icon(IconState::kMissing));
}

TEST(EmbeddedImagesTest, EmblemIsFiveHundredTwelvePixelsSquare) {
  const DecodedImage& emblem = startup_emblem();
  EXPECT_EQ(emblem.width, 512u);
  EXPECT_EQ(emblem.height, 512u);
  // 512 × 512 pixels × 4 bytes gives 1048576.
  EXPECT_EQ(emblem.pixels.size(), 1048576u);
}

// The emblem is transparent around its badge: its corners become the
// window's grey and its centre is covered.
TEST(EmbeddedImagesTest, EmblemIsBlendedOverTheWindowGrey) {
  const DecodedImage& emblem = startup_emblem();
  const Rgb grey = rgb_hex(0x1E1E1E);
  EXPECT_GT(pixels_of_colour(emblem, grey), 0u);
  // Offset of the last pixel. The value 30 is 0x1E in each of blue, green and red, which is the
  // grey above written in BGR0.
  const size_t last = emblem.pixels.size() - 4;
  EXPECT_EQ(std::vector<uint8_t>(emblem.pixels.begin(), emblem.pixels.begin() + 4),
            (std::vector<uint8_t>{30, 30, 30, 0}));
  EXPECT_EQ(std::vector<uint8_t>(emblem.pixels.begin() + last, emblem.pixels.end()),
            (std::vector<uint8_t>{30, 30, 30, 0}));
  // Byte offset of pixel (256, 256): row 256 times 512 pixels, plus 256, times 4 bytes.
  const size_t centre = (256 * 512 + 256) * 4;
  EXPECT_NE(
      std::vector<uint8_t>(emblem.pixels.begin() + centre, emblem.pixels.begin() + centre + 4),
      (std::vector<uint8_t>{30, 30, 30, 0}));
}

TEST(EmbeddedImagesTest, EmblemDecodedOnce) {
  const DecodedImage* first = &startup_emblem();
  EXPECT_EQ(&startup_emblem(), first);
  EXPECT_EQ(startup_emblem().pixels.data(), first->pixels.data());
}

// Threads asking at the same time share the one buffer.
TEST(EmbeddedImagesTest, ConcurrentCallersShareTheBuffer) {
  // Each thread writes only its own slot. All threads are joined before the slots are read, and
  // every address must equal the one a later single call returns.
  std::array<const DecodedImage*, 4> seen{};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &status_icon(IconState::kPending); });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const DecodedImage* image : seen) {
    EXPECT_EQ(image, &status_icon(IconState::kPending));
  }
}

// The painter reads the images through their ids: each id must reach its own
// decoded buffer, not a copy and not a neighbour's.
TEST(EmbeddedImageViewTest, EachIdViewsItsDecodedBuffer) {
  // Binds references to the decoded images, so the comparisons below are between addresses and not
  // copies.
  const struct {
    ImageId id;
    const DecodedImage& image;
  } cases[] = {
      {ImageId::kIconOk, status_icon(IconState::kOk)},
      {ImageId::kIconPending, status_icon(IconState::kPending)},
      {ImageId::kIconMissing, status_icon(IconState::kMissing)},
      {ImageId::kStartupEmblem, startup_emblem()},
      {ImageId::kIconOk2x, status_icon_2x(IconState::kOk)},
      {ImageId::kIconPending2x, status_icon_2x(IconState::kPending)},
      {ImageId::kIconMissing2x, status_icon_2x(IconState::kMissing)},
  };
  for (const auto& c : cases) {
    // The view must alias the image's own pixel storage (same data pointer), report its size as
    // int, and report itself complete.
    const DibView view = embedded_image_view(c.id);
    EXPECT_EQ(view.bgr0.data(), c.image.pixels.data()) << static_cast<int>(c.id);
    EXPECT_EQ(view.width, static_cast<int>(c.image.width));
    EXPECT_EQ(view.height, static_cast<int>(c.image.height));
    EXPECT_TRUE(view.complete());
  }
}

}  // namespace
}  // namespace velmo
