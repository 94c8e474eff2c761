#include "platform/image_loader.h"

#include <gtest/gtest.h>

#include "assets.h"

namespace qv::platform {
namespace {

bool has_colour(const RgbaImage& image, int r, int g, int b) {
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    const auto* p = &image.pixels[i];
    if (p[3] == 255 && std::abs(p[0] - r) < 4 && std::abs(p[1] - g) < 4 && std::abs(p[2] - b) < 4)
      return true;
  }
  return false;
}

TEST(DecodeImage, DecodesTheBuiltInPicturesToRgba) {
  auto backdrop = decode_image(assets::backdrop_jpg());
  ASSERT_TRUE(backdrop) << backdrop.error().message;
  EXPECT_EQ(backdrop->width, 1920);
  EXPECT_EQ(backdrop->height, 1080);
  EXPECT_EQ(backdrop->pixels.size(), 1920u * 1080u * 4u);
  auto icon = decode_image(assets::icon_png());  // RGB without alpha comes back opaque RGBA
  ASSERT_TRUE(icon) << icon.error().message;
  EXPECT_EQ(icon->width, 256);
  EXPECT_EQ(icon->pixels[3], 255);
}

TEST(DecodeImage, ReportsBytesThatAreNoPicture) {
  const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
  auto image = decode_image(junk);
  ASSERT_FALSE(image);
  EXPECT_FALSE(image.error().message.empty());
}

TEST(RasteriseSvg, FillsTheTargetSizeInTheLogosColoursWithStraightAlpha) {
  auto logo = rasterise_svg(assets::logo_svg(), 350, 58);
  ASSERT_TRUE(logo) << logo.error().message;
  EXPECT_EQ(logo->width, 350);
  EXPECT_EQ(logo->height, 58);
  EXPECT_TRUE(has_colour(*logo, 0xef, 0xe8, 0xdc));
  EXPECT_TRUE(has_colour(*logo, 0xff, 0x3b, 0x1f));
  // Anti-aliased edges keep their colour when un-premultiplied: no dark fringe pixels.
  for (std::size_t i = 0; i < logo->pixels.size(); i += 4) {
    const auto* p = &logo->pixels[i];
    if (p[3] > 0 && p[3] < 255) {
      ASSERT_GT(std::max({p[0], p[1], p[2]}), 200) << i / 4;
    }
  }
}

TEST(RasteriseSvg, ReportsADocumentThatIsNoSvg) {
  const unsigned char junk[] = {'<', 'n', 'o', 'p', 'e'};
  EXPECT_FALSE(rasterise_svg(junk, 10, 10));
}

}  // namespace
}  // namespace qv::platform
